#pragma once

#include <QString>

#include <exception>
#include <optional>

// An unsuccessful answer of the API: its status and the server's message, when it gave one.
class ApiException : public std::exception {
public:
    ApiException(int statusCode, std::optional<QString> message)
        : m_statusCode(statusCode)
        , m_message(std::move(message))
        , m_what(text().toStdString())
    {
    }

    int statusCode() const { return m_statusCode; }
    const std::optional<QString> &message() const { return m_message; }
    // The server's message, or `fallback` when it sent none.
    QString messageOr(const QString &fallback) const { return m_message.value_or(fallback); }
    QString text() const
    {
        return QStringLiteral("ApiException(%1): %2")
            .arg(m_statusCode)
            .arg(m_message.value_or(QStringLiteral("İstek başarısız")));
    }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    int m_statusCode;
    std::optional<QString> m_message;
    std::string m_what;
};

// The server could not be reached or did not answer in time; never an API answer.
class TransportException : public std::exception {
public:
    enum class Kind { HostLookup, Refused, Timeout, Tls, Reset, Other };

    explicit TransportException(Kind kind, QString detail = {})
        : m_kind(kind)
        , m_detail(std::move(detail))
    {
    }

    Kind kind() const { return m_kind; }
    // Technical detail for diagnostics; never contains request headers or bodies.
    const QString &detail() const { return m_detail; }
    const char *what() const noexcept override { return "transport failure"; }

private:
    Kind m_kind;
    QString m_detail;
};
