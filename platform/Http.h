// HTTPS requests in the shape of the framework's internet classes (an internet session, an HTTP connection, an HTTP
// file), over libcurl. Only https is spoken: certificate chain and host name are always checked against the system's
// CA store, redirects may only lead to https, and every request is bounded by a connect and a total time-out and its
// body by a size cap. Header texts and bodies are never logged.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The framework's request flags. libcurl keeps no cache, so RELOAD, NO_CACHE_WRITE and TRANSFER_BINARY change
// nothing; SECURE is implied, since nothing but https is spoken.
constexpr std::uint32_t INTERNET_FLAG_RELOAD = 0x80000000;
constexpr std::uint32_t INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr std::uint32_t INTERNET_FLAG_SECURE = 0x00800000;
constexpr std::uint32_t INTERNET_FLAG_TRANSFER_BINARY = 0x00000002;
constexpr std::uint16_t INTERNET_DEFAULT_HTTPS_PORT = 443;

// A transport failure (no connection, name resolution, TLS, time-out, a body over the cap). Deliberately not a
// std::exception: it passes the command handlers' catch of standard exceptions, as the framework's own does.
class CInternetException
{
public:
    CInternetException(std::uint32_t error, std::string message) : m_dwError(error), m_Message(std::move(message)) {}

    // The failure as the user reads it; names the host, never a header or a body.
    const std::string& GetErrorMessage() const { return m_Message; }

    std::uint32_t m_dwError;  // libcurl's code, or one of the codes below

private:
    std::string m_Message;
};

// Codes of failures the layer finds itself.
constexpr std::uint32_t HttpErrorBodyTooLarge = 0x10001;
constexpr std::uint32_t HttpErrorBadRequest = 0x10002;  // a header with control characters, not https, ...
constexpr std::uint32_t HttpErrorStopped = 0x10003;     // the session's stop was requested

namespace platform
{

struct HttpLimits
{
    std::chrono::milliseconds Connect{15000};
    std::chrono::milliseconds Total{60000};  // the whole request, body included
    std::size_t MaxBody = 1024 * 1024;
    long MaxRedirects = 5;
};

// Safe from any thread; a request takes the values in force when it starts.
HttpLimits GetHttpLimits();
void SetHttpLimits(const HttpLimits& limits);

// Where tests send the production addresses: the CA file that replaces the system store, and libcurl "connect to"
// entries ("host:443:127.0.0.1:port") that take the production host names to loopback while the URL, the TLS name
// check and the Host header stay those of production. Nothing in the program sets it; empty restores normal use.
struct HttpTestRoute
{
    std::string CaFile;
    std::vector<std::string> ConnectTo;
};
void SetHttpTestRoute(const HttpTestRoute& route);

// True for an absolute https address with a host (scheme letters in any case), as libcurl's URL parser reads it.
bool IsHttpsUrl(std::string_view url);

}  // namespace platform

class CInternetSession;

// One request and its response. A request opened on a connection is sent by SendRequest; one opened by OpenURL has
// been sent already. The response body is held whole.
class CHttpFile
{
public:
    ~CHttpFile();
    CHttpFile(const CHttpFile&) = delete;
    CHttpFile& operator=(const CHttpFile&) = delete;

    // Sends the request with the header lines (separated by line feeds) and the body. Throws CInternetException.
    bool SendRequest(std::string_view headers, std::string_view optional);
    // The response's status code; false while there is none.
    bool QueryInfoStatusCode(std::uint32_t& status) const;
    // Reads up to count bytes of the body that are still unread; 0 at its end.
    std::size_t Read(void* buffer, std::size_t count);
    // The part of the body that is still unread, all at once.
    std::string ReadAll();
    // The number of body bytes still unread.
    std::size_t GetLength() const { return m_Body.size() - m_ReadAt; }
    // False once closed.
    bool HasRequest() const { return m_Open; }
    void Close() { m_Open = false; }

private:
    friend class CInternetSession;
    friend class CHttpConnection;
    CHttpFile(CInternetSession& session, std::string verb, std::string url, bool followRedirects);

    CInternetSession& m_Session;
    std::string m_Verb;
    std::string m_Url;
    bool m_FollowRedirects;
    bool m_Open = true;
    bool m_Sent = false;
    std::uint32_t m_Status = 0;
    std::string m_Body;
    std::size_t m_ReadAt = 0;
};

class CHttpConnection
{
public:
    // A request on the connection: verb ("GET", "POST"), object name (the path, "/" added when missing). Sent later
    // with SendRequest; it does not follow redirects.
    std::unique_ptr<CHttpFile> OpenRequest(const std::string& verb, const std::string& objectName,
                                           std::uint32_t flags = 0);
    void Close() {}

private:
    friend class CInternetSession;
    CHttpConnection(CInternetSession& session, std::string host, std::uint16_t port)
        : m_Session(session), m_Host(std::move(host)), m_Port(port)
    {
    }

    CInternetSession& m_Session;
    std::string m_Host;
    std::uint16_t m_Port;
};

class CInternetSession
{
public:
    // agent: the User-Agent; empty gives the executable's name. A stop requested through stop ends a running request
    // at once with a CInternetException (HttpErrorStopped).
    explicit CInternetSession(std::string agent = {}, std::stop_token stop = {});
    ~CInternetSession();
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // Sends a GET for the https URL with the header lines and returns the response; redirects to https are
    // followed. Throws CInternetException on a transport failure.
    std::unique_ptr<CHttpFile> OpenURL(const std::string& url, std::uint32_t flags = 0, std::string_view headers = {});
    std::unique_ptr<CHttpConnection> GetHttpConnection(const std::string& server,
                                                       std::uint16_t port = INTERNET_DEFAULT_HTTPS_PORT);
    void Close() {}

private:
    friend class CHttpFile;
    // Runs the request; fills the file's status and body.
    void Perform(CHttpFile& file, std::string_view headers, std::string_view body);

    std::string m_Agent;
    std::stop_token m_Stop;
};
