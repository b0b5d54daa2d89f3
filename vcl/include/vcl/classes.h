// The base of the class library: TObject, and TComponent with names and ownership.
//
// An owner destroys the components it owns when it is destroyed, the last created first; a
// component destroyed on its own leaves its owner's list. Components are not copyable.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/form_stream.h"

namespace vcl {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // The class's name as the form description and the window classes use it ("TEdit").
    virtual std::string ClassName() const { return "TObject"; }
};

// An event handler: a method of the form, bound by name from the form description.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Finds the form's handler of a given name; the loader's side of binding events.
class HandlerResolver {
public:
    virtual TNotifyEvent ResolveHandler(const std::string& handlerName,
                                        const std::string& where) = 0;

protected:
    ~HandlerResolver() = default;
};

// One property value from a form description on its way into a component, with typed access.
// Each accessor raises EReadError naming the property ("Edit1.Left: expected an integer, found a
// string") when the value is of another kind or out of range.
class PropertyReader {
public:
    PropertyReader(std::string where, const FormValue& value, HandlerResolver& handlers)
        : where_(std::move(where)), value_(value), handlers_(handlers) {}

    const std::string& Where() const { return where_; }
    const FormValue& Value() const { return value_; }

    std::int32_t Int32() const;
    bool Boolean() const;
    std::string String() const;  // an 8-bit or wide string, as 8-bit characters
    std::string Ident() const;
    std::vector<std::string> Set() const;      // the names of the members
    std::vector<std::string> Strings() const;  // a list of strings
    TNotifyEvent Event() const;                // an identifier naming a handler of the form

    [[noreturn]] void Fail(const std::string& what) const;

private:
    [[noreturn]] void WrongKind(const char* expected) const;

    std::string where_;  // "Edit1.Left"
    const FormValue& value_;
    HandlerResolver& handlers_;
};

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    std::string ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    std::size_t ComponentCount() const { return components_.size(); }
    TComponent* Components(std::size_t index) const { return components_.at(index); }
    TComponent* FindComponent(std::string_view name) const;

    // Destroys every owned component, the last created first.
    void DestroyComponents();

    // Sets one property read from a form description. Returns false when the class has no
    // property of that name; a value of the wrong kind raises EReadError.
    virtual bool SetProperty(std::string_view name, const PropertyReader& value);

    // Called once the whole form description has been read and every property set.
    virtual void Loaded() {}

private:
    void Insert(TComponent* component) { components_.push_back(component); }
    void Remove(TComponent* component);

    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;  // owned, in creation order
};

}  // namespace vcl
