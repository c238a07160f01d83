/*
 * Carries out HTTPS requests over libcurl for the session, connection and file classes. The shared
 * limits and test route sit behind one mutex, and each request copies both once when it starts.
 * OpenURL builds a file and runs it at once, while OpenRequest builds one that SendRequest runs
 * later. Both paths go through Perform, which drives an easy handle inside a multi handle until it
 * is done or stopped, then fills the file's status and body. Read and ReadAll hand that body out
 * from a moving read offset.
 */
#include "platform/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform
{
namespace
{

// Guards g_Limits and g_Route. The getters return copies, so a running request never sees a
// half-set value from another thread.
std::mutex g_HttpMutex;
HttpLimits g_Limits;
HttpTestRoute g_Route;

HttpTestRoute GetTestRoute()
{
    std::lock_guard lock(g_HttpMutex);
    return g_Route;
}

}  // namespace

HttpLimits GetHttpLimits()
{
    std::lock_guard lock(g_HttpMutex);
    return g_Limits;
}

void SetHttpLimits(const HttpLimits& limits)
{
    std::lock_guard lock(g_HttpMutex);
    g_Limits = limits;
}

void SetHttpTestRoute(const HttpTestRoute& route)
{
    std::lock_guard lock(g_HttpMutex);
    g_Route = route;
}

namespace
{

struct UrlDeleter
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlStringDeleter
{
    void operator()(char* text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

CurlString GetUrlPart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK)
        return nullptr;
    return CurlString(text);
}

bool HasControlCharacters(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes 0x00 to 0x1F and DEL count as control characters. The char is widened as unsigned
        // first, so bytes of 0x80 and above, as in UTF-8, pass.
        return byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace

bool IsHttpsUrl(std::string_view url)
{
    // The parser accepts blanks and control characters in some places; a link with any of them is not opened.
    if (url.empty() || HasControlCharacters(url) || url.find(' ') != std::string_view::npos)
        return false;
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    // CURLU_NON_SUPPORT_SCHEME lets an address with any scheme parse, so a non-https address is
    // refused by the scheme comparison below rather than by a parse error.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME) !=
                       CURLUE_OK)
        return false;
    CurlString scheme = GetUrlPart(parsed.get(), CURLUPART_SCHEME);
    CurlString host = GetUrlPart(parsed.get(), CURLUPART_HOST);
    // The parser lower-cases the scheme; a text without "://" would not have parsed as absolute.
    return scheme && std::strcmp(scheme.get(), "https") == 0 && host && host.get()[0] != '\0';
}

}  // namespace platform

namespace
{

void InitialiseCurlOnce()
{
    static std::once_flag once;
    // The lambda runs once per process, even when sessions are built on several threads at the
    // same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string HostOf(const std::string& url)
{
    std::unique_ptr<CURLU, platform::UrlDeleter> parsed(curl_url());
    if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK)
        if (platform::CurlString host = platform::GetUrlPart(parsed.get(), CURLUPART_HOST))
            return host.get();
    // Only used in error messages; an address that does not parse gets this generic name.
    return "the server";
}

struct EasyDeleter
{
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter
{
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

void Append(HeaderList& list, const std::string& line)
{
    curl_slist* appended = curl_slist_append(list.get(), line.c_str());
    if (!appended)
        throw CInternetException(CURLE_OUT_OF_MEMORY, "Out of memory.");
    // curl_slist_append returns the head of the extended list, or the new node when the list was
    // empty. The head is released before reset so that the list just extended is not freed. On
    // failure the old list stays owned and is freed during the throw.
    list.release();
    list.reset(appended);
}

// The framework's header text: lines separated by line feeds, empty lines ignored. A line with any other control
// character would end the header early and start one of its own, so the request is refused.
HeaderList BuildHeaderList(std::string_view headers, bool hasBody)
{
    HeaderList list;
    while (!headers.empty())
    {
        std::size_t end = headers.find('\n');
        std::string_view line = headers.substr(0, end);
        // Example: "A: 1\n\nB: 2" gives "A: 1", then an empty line that is skipped, then "B: 2",
        // after which npos empties the text and ends the loop. A "\r\n" line ending keeps its
        // '\r', so that header is refused.
        headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 1);
        if (line.empty())
            continue;
        if (platform::HasControlCharacters(line))
            throw CInternetException(HttpErrorBadRequest, "A request header holds a control character.");
        Append(list, std::string(line));
    }
    // libcurl would wait for a "100 Continue" before larger bodies; the services answer at once.
    if (hasBody)
        Append(list, "Expect:");
    return list;
}

struct Transfer
{
    std::string* Body = nullptr;
    std::size_t MaxBody = 0;
    bool TooLarge = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    // Example: with a cap of 1048576 and 1048000 bytes held, a 1000-byte chunk is refused.
    // Returning 0 instead of bytes makes libcurl stop the transfer.
    if (transfer->Body->size() + bytes > transfer->MaxBody)
    {
        transfer->TooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    transfer->Body->append(data, bytes);
    return bytes;
}

const char* AgentName(const std::string& agent)
{
    // program_invocation_short_name is glibc's short name of the running executable.
    return agent.empty() ? program_invocation_short_name : agent.c_str();
}

}  // namespace

CInternetSession::CInternetSession(std::string agent, std::stop_token stop)
    : m_Agent(std::move(agent)), m_Stop(std::move(stop))
{
    InitialiseCurlOnce();
}

CInternetSession::~CInternetSession() = default;

std::unique_ptr<CHttpFile> CInternetSession::OpenURL(const std::string& url, std::uint32_t, std::string_view headers)
{
    // Passing true makes this file follow redirects. Perform runs before the file is returned, so
    // the caller gets a finished response or an exception.
    std::unique_ptr<CHttpFile> file(new CHttpFile(*this, "GET", url, true));
    Perform(*file, headers, {});
    return file;
}

std::unique_ptr<CHttpConnection> CInternetSession::GetHttpConnection(const std::string& server, std::uint16_t port)
{
    return std::unique_ptr<CHttpConnection>(new CHttpConnection(*this, server, port));
}

std::unique_ptr<CHttpFile> CHttpConnection::OpenRequest(const std::string& verb, const std::string& objectName,
                                                        std::uint32_t)
{
    std::string url = "https://" + m_Host + ":" + std::to_string(m_Port);
    if (objectName.empty() || objectName.front() != '/')
        url += '/';
    url += objectName;
    return std::unique_ptr<CHttpFile>(new CHttpFile(m_Session, verb, std::move(url), false));
}

CHttpFile::CHttpFile(CInternetSession& session, std::string verb, std::string url, bool followRedirects)
    : m_Session(session), m_Verb(std::move(verb)), m_Url(std::move(url)), m_FollowRedirects(followRedirects)
{
}

CHttpFile::~CHttpFile() = default;

bool CHttpFile::SendRequest(std::string_view headers, std::string_view optional)
{
    m_Session.Perform(*this, headers, optional);
    return true;
}

bool CHttpFile::QueryInfoStatusCode(std::uint32_t& status) const
{
    // Perform resets the status to 0 before it can throw, so a failed send also answers false
    // here.
    if (!m_Open || !m_Sent || m_Status == 0)
        return false;
    status = m_Status;
    return true;
}

std::size_t CHttpFile::Read(void* buffer, std::size_t count)
{
    // GetLength is what is still unread, so n never passes the end. At the end n is 0 and nothing
    // is copied.
    std::size_t n = std::min(count, GetLength());
    std::memcpy(buffer, m_Body.data() + m_ReadAt, n);
    m_ReadAt += n;
    return n;
}

std::string CHttpFile::ReadAll()
{
    std::string rest = m_Body.substr(m_ReadAt);
    m_ReadAt = m_Body.size();
    return rest;
}

void CInternetSession::Perform(CHttpFile& file, std::string_view headers, std::string_view body)
{
    const platform::HttpLimits limits = platform::GetHttpLimits();
    const platform::HttpTestRoute route = platform::GetTestRoute();
    const std::string host = HostOf(file.m_Url);
    const bool isPost = file.m_Verb == "POST";

    // Reset before any step that can throw, so a resent or failed file never shows the previous
    // status or body.
    file.m_Sent = true;
    file.m_Status = 0;
    file.m_Body.clear();
    file.m_ReadAt = 0;

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        throw CInternetException(CURLE_FAILED_INIT, "The connection to " + host + " could not be set up.");

    // Headers with control characters are refused here, before anything connects. A POST also gets
    // an empty "Expect:" line.
    HeaderList headerList = BuildHeaderList(headers, isPost);
    HeaderList connectTo;
    for (const std::string& entry : route.ConnectTo)
        Append(connectTo, entry);

    Transfer transfer{&file.m_Body, limits.MaxBody};
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, file.m_Url.c_str());
    // The protocol is limited to https both for the first request and for every redirect.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for time-outs, which a threaded program cannot share.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, AgentName(m_Agent));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.Connect.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.Total.count()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    if (file.m_FollowRedirects)
    {
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        // Set only for files that follow redirects, which here are only those made by OpenURL.
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, limits.MaxRedirects);
    }
    if (isPost)
    {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // The size is set first so a body holding zero bytes is sent whole. COPYPOSTFIELDS makes
        // libcurl keep its own copy, so the temporary string may end with this statement.
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, std::string(body).c_str());
    }
    else if (file.m_Verb != "GET")
    {
        // Any verb other than GET and POST is refused before connecting; the handles are freed as
        // the exception leaves.
        throw CInternetException(HttpErrorBadRequest, "The request method " + file.m_Verb + " is not supported.");
    }
    if (!route.CaFile.empty())
    {
        curl_easy_setopt(e, CURLOPT_CAINFO, route.CaFile.c_str());
        // Clearing CAPATH leaves CaFile as the only trust source.
        curl_easy_setopt(e, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }
    if (connectTo)
        curl_easy_setopt(e, CURLOPT_CONNECT_TO, connectTo.get());

    if (curl_multi_add_handle(multi.get(), e) != CURLM_OK)
        throw CInternetException(CURLE_FAILED_INIT, "The connection to " + host + " could not be set up.");

    CURLcode result = CURLE_OK;
    bool stopped = false;
    {
        // A stop wakes the wait below at once; the time-outs bound the loop otherwise.
        CURLM* m = multi.get();
        // A stop that was requested before this line runs the callback at once; the check at the
        // top of the loop then ends the request. The callback is unregistered at the end of the
        // block, before the handle is removed.
        std::stop_callback wake(m_Stop, [m] { curl_multi_wakeup(m); });
        int running = 1;
        while (running > 0)
        {
            if (m_Stop.stop_requested())
            {
                stopped = true;
                break;
            }
            if (curl_multi_perform(m, &running) != CURLM_OK)
            {
                result = CURLE_FAILED_INIT;
                break;
            }
            // Waits at most 1000 ms, or until a socket is ready or the stop callback wakes it.
            if (running > 0 && curl_multi_poll(m, nullptr, 0, 1000, nullptr) != CURLM_OK)
            {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
        int left = 0;
        // Takes the result of the done message for this handle. After an early break there may be
        // none, and result keeps what the loop set.
        while (CURLMsg* message = curl_multi_info_read(m, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == e)
                result = message->data.result;
    }
    curl_multi_remove_handle(multi.get(), e);

    // The stop is checked first. A body over the cap also ends as a libcurl write error, so
    // TooLarge is tested before result to give the clearer message.
    if (stopped)
        throw CInternetException(HttpErrorStopped, "The request to " + host + " was stopped.");
    if (transfer.TooLarge)
        throw CInternetException(HttpErrorBodyTooLarge, "The answer of " + host + " is too large.");
    if (result != CURLE_OK)
    {
        // libcurl's error buffer, when it was filled, is more specific than the generic text for
        // the code.
        std::string detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
        throw CInternetException(result, "The connection to " + host + " failed: " + detail);
    }

    long status = 0;
    // After followed redirects, this is the status of the last response.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    file.m_Status = static_cast<std::uint32_t>(status);
}
