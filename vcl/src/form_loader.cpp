// Building a form from its description: the components in stored order, their properties set
// by name, their events bound to the form's handlers by name, then the windows.
#include <algorithm>
#include <cctype>
#include <memory>

#include "vcl/exception.h"
#include "vcl/form_stream_reader.h"
#include "vcl/forms.h"
#include "vcl/std_controls.h"
#include "vcl/timer.h"

namespace vcl {
namespace {

// Ties a class name, spelled as a description spells it, to the function that makes one. The
// lookup in LoadComponents compares with ==, so case matters: "tedit" does not find "TEdit".
struct ComponentClass {
    const char* name;
    TComponent* (*create)(TComponent* owner);
};

// The address of a constructor cannot be taken, so each instantiation supplies a plain function
// that fits the create pointer of the table. T needs a constructor that takes the owner.
template <class T>
TComponent* Create(TComponent* owner) {
    return new T(owner);
}

// The component classes a form description may name.
constexpr ComponentClass ComponentClasses[] = {
    {"TEdit", Create<TEdit>},
    {"TButton", Create<TButton>},
    {"TMemo", Create<TMemo>},
    {"TTimer", Create<TTimer>},
};

// Gives the name under which a form's description is looked up: "TForm1" becomes "TFORM1". The
// cast to unsigned char matters because toupper is undefined for a negative char.
std::string ResourceName(const std::string& className) {
    std::string name = className;
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    return name;
}

// The returned span is a view of the resource inside the loaded module, not a copy, so there is
// nothing to free. A null module name means the executable of the process, so a description stored
// in a DLL is not found here.
std::span<const std::uint8_t> DescriptionResource(const std::string& className) {
    const std::string name = ResourceName(className);
    HMODULE module = GetModuleHandleA(nullptr);
    const auto rcdata = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(10));  // RT_RCDATA
    HRSRC resource = FindResourceA(module, name.c_str(), rcdata);
    // A step runs when the one before it gave a handle, so the single null test below covers a
    // failure to find, to load or to lock.
    HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        throw EReadError("the form description resource " + name + " of " + className +
                         " is missing");
    }
    return {static_cast<const std::uint8_t*>(data), SizeofResource(module, resource)};
}

// Sets properties in stored order and stops at the first unknown one, leaving the earlier ones
// set. The reader carries a label such as "Button1.Caption" for messages, and handlers is the form
// even when the component is a child.
void ApplyProperties(TComponent& component, const FormObject& description,
                     HandlerResolver& handlers) {
    for (const FormProperty& property : description.properties) {
        const PropertyReader value(description.name + "." + property.name, property.value,
                                   handlers);
        if (!component.SetProperty(property.name, value)) {
            throw EReadError("unknown property " + property.name + " of " + description.name +
                             " (" + component.ClassName() + ")");
        }
    }
}

}  // namespace

// A throw from Load leaves this constructor, and the destructor of TForm does not run for a
// half-built object; Load therefore removes the created components itself.
TForm::TForm(TComponent* owner, const TFormClass& formClass)
    : TWinControl(owner), class_(formClass) {
    Load(DescriptionResource(class_.name));
}

TForm::TForm(TComponent* owner, const TFormClass& formClass,
             std::span<const std::uint8_t> description)
    : TWinControl(owner), class_(formClass) {
    Load(description);
}

// The whole stream is parsed before LoadComponents starts, so a malformed one fails before any
// component exists. Reading errors are thrown again with the resource name in front but under the
// same type, so a caller can still tell an unknown class from other errors.
void TForm::Load(std::span<const std::uint8_t> description) {
    try {
        LoadComponents(ReadFormStream(description));
    } catch (const EClassNotFound& error) {
        DestroyComponents();
        throw EClassNotFound("Error reading " + ResourceName(class_.name) + ": " + error.Message());
    } catch (const EReadError& error) {
        DestroyComponents();
        throw EReadError("Error reading " + ResourceName(class_.name) + ": " + error.Message());
    } catch (...) {
        // Other exceptions, such as std::bad_alloc, pass through unchanged after the same cleanup.
        DestroyComponents();
        throw;
    }
}

void TForm::LoadComponents(const FormObject& root) {
    if (root.className != class_.name) {
        throw EReadError("the description is of class " + root.className + ", not " + class_.name);
    }
    SetName(root.name);
    ApplyProperties(*this, root, *this);

    for (const FormObject& child : root.children) {
        if (child.name.empty()) {
            throw EReadError("a component of class " + child.className + " in " + root.name +
                             " has no name");
        }
        // This has to come before the new component is created and named, or the search could find
        // the component itself.
        if (FindComponent(child.name) != nullptr) {
            throw EReadError("a second component named " + child.name + " in " + root.name);
        }
        const auto known =
            std::find_if(std::begin(ComponentClasses), std::end(ComponentClasses),
                         [&](const ComponentClass& c) { return child.className == c.name; });
        if (known == std::end(ComponentClasses)) {
            throw EClassNotFound("unknown component class " + child.className + " of " +
                                 child.name);
        }
        // A form is loaded one level deep: the stream format allows children of children, but here
        // they are refused rather than dropped.
        if (!child.children.empty()) {
            throw EReadError(child.name + " (" + child.className + ") cannot hold components");
        }
        TComponent* component = known->create(this);  // owned by the form from here on
        component->SetName(child.name);
        // The parent is set before the properties are applied. A component that is not a
        // TWinControl gets no parent.
        if (auto* control = dynamic_cast<TWinControl*>(component)) control->SetParent(this);
        ApplyProperties(*component, child, *this);
    }

    Loaded();  // the form's own window first, then the controls' in creation order
    for (std::size_t i = 0; i < ComponentCount(); ++i) Components(i)->Loaded();
}

// Compares names exactly and takes the first match, bound to this form. The where text serves the
// message alone.
TNotifyEvent TForm::ResolveHandler(const std::string& handlerName, const std::string& where) {
    for (const PublishedHandler& handler : class_.handlers) {
        if (handler.name == handlerName) return handler.bindTo(*this);
    }
    throw EReadError("unknown event handler " + handlerName + " for " + where + " (" + class_.name +
                     " has no such method)");
}

void TForm::BindFields() {
    for (const PublishedField& field : class_.fields) {
        TComponent* component = FindComponent(field.name);
        // BindFields treats a missing component as normal, while one that the field's bind refuses
        // is an error.
        if (component == nullptr) continue;  // stays null, as for any component not described
        if (!field.bind(*this, component)) {
            throw EReadError("the field " + field.name + " of " + class_.name + " cannot hold " +
                             component->Name() + " (" + component->ClassName() + ")");
        }
    }
}

}  // namespace vcl
