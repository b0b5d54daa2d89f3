// The class library's exceptions. Everything the library raises derives from Exception, which is
// what the program entry and the application object catch and show.
#pragma once

#include <exception>
#include <string>

namespace vcl {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    // The text shown to the user by TApplication::ShowException.
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A form description that cannot be read: a damaged stream, or one that names a property,
// value or event handler that its component does not have.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// A form description that names a component class the library does not know.
class EClassNotFound : public EReadError {
public:
    using EReadError::EReadError;
};

// A text form that does not follow the text syntax; the message says line and column.
class EParserError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace vcl
