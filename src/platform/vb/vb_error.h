#pragma once
// The raised-error type of the program: what a failing step throws and what the
// reporters read (number, description, source), as the original platform's Err object.
#include <QString>
#include <exception>

namespace vb {

// Error numbers that callers test.
inline constexpr long kOverflow = 6;
inline constexpr long kTypeMismatch = 13;
inline constexpr long kFileNotFound = 53;
inline constexpr long kPathNotFound = 76;
inline constexpr long kObjectRequired = 424;
// ADO's own numbers.
inline constexpr long adErrObjectClosed = 3704;
inline constexpr long adErrObjectOpen = 3705;
inline constexpr long adErrProviderNotFound = 3706;
inline constexpr long adErrInvalidConnection = 3709;
inline constexpr long adErrIllegalOperation = 3219;
inline constexpr long adErrItemNotFound = 3265;
inline constexpr long adErrNoCurrentRecord = 3021;
inline constexpr long adErrWrongType = 3421;
inline constexpr long E_FAIL = -2147467259;              // 0x80004005
inline constexpr long DB_E_ERRORSINCOMMAND = -2147217900;  // 0x80040E14
inline constexpr long DB_E_ABORTLIMITREACHED = -2147217871; // 0x80040E31, time-out
inline constexpr long DB_E_INTEGRITYVIOLATION = -2147217873; // 0x80040E2F
inline constexpr long DB_E_NOTABLE = -2147217865;          // 0x80040E37

class VbError : public std::exception {
public:
    VbError() = default;
    VbError(long number, QString description, QString source = {});

    long Number = 0;
    QString Description;
    QString Source;

    const char* what() const noexcept override;

private:
    mutable QByteArray what_;
};

// Raises error 6 "Overflow".
[[noreturn]] void RaiseOverflow();

}  // namespace vb
