#pragma once

#include <QString>
#include <stdexcept>

// An error raised to the caller of a core routine, carrying the classic run-time error number the
// routine would raise (9 subscript out of range, 6 overflow, 13 type mismatch, 5 invalid call).
// Callers that must go on (configuration reader, answer decoder) catch it and take their failure path.
class TqError : public std::runtime_error
{
public:
    enum Code {
        InvalidCall = 5,
        Overflow = 6,
        SubscriptOutOfRange = 9,
        TypeMismatch = 13,
        ResourceNotFound = 326
    };

    TqError(Code code, const QString &what) : std::runtime_error(what.toStdString()), m_code(code) { }
    Code code() const { return m_code; }

private:
    Code m_code;
};
