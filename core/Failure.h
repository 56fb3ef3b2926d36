#pragma once
// The failure an operation hands to its error handler: a number and a description.
#include <QString>
#include <exception>

struct Failure {
    qint32 number = 0;
    QString description;
};

class KestovaError : public std::exception {
public:
    explicit KestovaError(qint32 number, QString description) : m_failure{number, std::move(description)} {}
    const Failure& failure() const { return m_failure; }
    const char* what() const noexcept override { return "KestovaError"; }

private:
    Failure m_failure;
};

// Numbers of the failures the station raises itself (the classic run-time error numbers).
namespace failure {
constexpr qint32 FileNotFound = 53;
constexpr qint32 InputPastEnd = 62;
constexpr qint32 TypeMismatch = 13;
constexpr qint32 Overflow = 6;
constexpr qint32 BadFileName = 52;
constexpr qint32 PathNotFound = 76;
constexpr qint32 SubscriptOutOfRange = 9;
constexpr qint32 DeviceIO = 57;
constexpr qint32 InvalidCall = 5;
}  // namespace failure
