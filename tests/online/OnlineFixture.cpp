/*
 * Builds the loopback endpoints that the online tests talk to. TestPki::Get makes an EC P-256
 * certificate authority and three leaves in memory on first use, and writes only the CA
 * certificate to a temporary folder. RouteTo hands that file to the HTTP layer together with
 * host:port:address:port entries that send the production host names to 127.0.0.1. HttpsServer
 * runs cpp-httplib on a thread of its own and records each routed request under a mutex.
 * SilentListener gives a port that never answers and ClosedPort one that refuses connections.
 * OnlineTest::SetUp installs short time-outs, an empty route and the in-memory TestProfile, and
 * TearDown undoes them in reverse order.
 */
#include "tests/online/OnlineFixture.h"

#include "online/ServiceConfig.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace
{

// Any failed step of building the certificates throws, which ends the test that first called
// TestPki::Get.
void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

std::shared_ptr<EVP_PKEY> NewKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    Check(key != nullptr, "key generation");
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    // The context names both the issuer and the subject, so that "hash" and "keyid:always" can be
    // computed from their keys.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores its own copy, so the extension made here is freed.
    X509_EXTENSION_free(extension);
}

// A certificate for the key with the common name and (for a leaf) the DNS names, signed by the issuer, or by
// itself when there is none.
TestCredential MakeCredential(const char* commonName, const std::string& dnsNames, const TestCredential* issuer,
                              bool authority, long serial)
{
    TestCredential credential;
    credential.Key = NewKey();
    X509* certificate = X509_new();
    credential.Certificate = std::shared_ptr<X509>(certificate, X509_free);
    // The value 2 means an X.509 v3 certificate, which is required for the extensions added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Validity starts 3600 s in the past and ends 7 * 24 * 3600 = 604800 s ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, credential.Key.get());
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // With no issuer the certificate names itself as issuer and, at the signing step, is signed
    // with its own key.
    X509* issuerCertificate = issuer ? issuer->Certificate.get() : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(issuerCertificate));
    AddExtension(certificate, issuerCertificate, NID_basic_constraints,
                 authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(certificate, issuerCertificate, NID_key_usage,
                 authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    AddExtension(certificate, issuerCertificate, NID_subject_key_identifier, "hash");
    if (issuer)
        AddExtension(certificate, issuerCertificate, NID_authority_key_identifier, "keyid:always");
    if (!authority)
    {
        AddExtension(certificate, issuerCertificate, NID_ext_key_usage, "serverAuth");
        // dnsNames is a comma-separated list such as "DNS:a,DNS:b". An authority gets no names and
        // no serverAuth usage.
        AddExtension(certificate, issuerCertificate, NID_subject_alt_name, dnsNames.c_str());
    }
    EVP_PKEY* signer = issuer ? issuer->Key.get() : credential.Key.get();
    // X509_sign returns the signature size, so only a positive value counts as success.
    Check(X509_sign(certificate, signer, EVP_sha256()) > 0, "signing");
    return credential;
}

// A folder of the test program's own, removed with everything in it when the program ends.
struct TempFolder
{
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrelan-online-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place in the string's buffer, which is why pattern
        // becomes the folder's path.
        Check(mkdtemp(pattern.data()) != nullptr, "temporary folder");
        Path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::filesystem::path Path;
};

}  // namespace

const TestPki& TestPki::Get()
{
    // The folder is constructed before pki, so as a static it is destroyed after it. Both are
    // built once, even when called from several threads.
    static const TempFolder folder;
    static const TestPki pki = [] {
        TestPki made;
        const std::string production =
            std::string("DNS:") + OSTRELAN_UPDATE_SITE_HOST + ",DNS:" + OSTRELAN_PRODUCTION_API_HOST;
        // Serials 1 to 4 keep the four certificates distinct.
        made.Authority = MakeCredential("Ostrelan test CA", "", nullptr, true, 1);
        made.ProductionHosts = MakeCredential("production hosts", production, &made.Authority, false, 2);
        made.WrongHost = MakeCredential("wrong host", "DNS:wrong.test.invalid", &made.Authority, false, 3);
        made.SelfSigned = MakeCredential("self-signed", production, nullptr, false, 4);

        // Only the public CA certificate is written; the keys stay in memory.
        made.AuthorityFile = folder.Path / "test-ca.pem";
        FILE* file = std::fopen(made.AuthorityFile.c_str(), "w");
        Check(file != nullptr, "CA file");
        PEM_write_X509(file, made.Authority.Certificate.get());
        std::fclose(file);
        return made;
    }();
    return pki;
}

HttpsServer::HttpsServer(const TestCredential& credential)
    : m_Server(std::make_unique<httplib::SSLServer>(credential.Certificate.get(), credential.Key.get()))
{
    if (!m_Server->is_valid())
        throw std::runtime_error("the test HTTPS server could not be set up");
    // Two-second read and write time-outs bound how long a stuck client can hold the server
    // thread.
    m_Server->set_read_timeout(std::chrono::seconds(2));
    m_Server->set_write_timeout(std::chrono::seconds(2));
    // A count of 1 makes each connection serve a single request.
    m_Server->set_keep_alive_max_count(1);
    // After routing, so that the body has been read; before the response goes out.
    m_Server->set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard lock(m_Mutex);
        m_Requests.push_back({request.method, request.target, request.get_header_value("Host"), request.headers,
                              request.body});
    });
    // Binding to port 0 lets the system choose a free port. A failure gives a value of 0 or less.
    m_Port = m_Server->bind_to_any_port("127.0.0.1");
    if (m_Port <= 0)
        throw std::runtime_error("the test HTTPS server found no port");
    // listen_after_bind blocks until stop is called in the destructor, which then joins the
    // thread.
    m_Thread = std::thread([this] { m_Server->listen_after_bind(); });
    // Stopping before the listener runs would leave it running: wait until it does (bounded).
    WaitUntil([this] { return m_Server->is_running(); });
}

HttpsServer::~HttpsServer()
{
    m_Server->stop();
    m_Thread.join();
}

std::vector<RecordedRequest> HttpsServer::Requests() const
{
    std::lock_guard lock(m_Mutex);
    // A copy is returned under the lock, because the server thread may be appending at the same
    // time.
    return m_Requests;
}

namespace
{

int BoundSocket(int& port)
{
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        throw std::runtime_error("no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a port, which getsockname then reads back in network byte
    // order.
    address.sin_port = 0;
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("bind failed");
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return socket;
}

}  // namespace

SilentListener::SilentListener()
{
    m_Socket = BoundSocket(m_Port);
    // The kernel completes TCP handshakes into the backlog of 16 without an accept, so clients
    // connect and then wait.
    listen(m_Socket, 16);
    // Non-blocking, so that accept4 fails at once when the queue is empty instead of blocking
    // TakeConnections.
    fcntl(m_Socket, F_SETFL, fcntl(m_Socket, F_GETFL) | O_NONBLOCK);
}

SilentListener::~SilentListener()
{
    // Connections still in the queue are taken first, so that they are closed together with the
    // rest.
    TakeConnections();
    for (int client : m_Clients)
        close(client);
    close(m_Socket);
}

int SilentListener::TakeConnections()
{
    // Kept open, so that a client goes on waiting for an answer.
    int count = 0;
    // The loop stops at the first failing accept4, which on this non-blocking socket includes an
    // empty queue.
    for (int client; (client = accept4(m_Socket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++count)
        m_Clients.push_back(client);
    return count;
}

int ClosedPort()
{
    // Bound but not listening: the port stays ours, and a connection to it is refused.
    static int port = 0;
    // The socket is made once per program and never closed, so the port cannot be reused by
    // another socket while the tests run.
    static int socket = BoundSocket(port);
    (void)socket;
    return port;
}

unsigned int TestProfile::GetProfileInt(const std::string& section, const std::string& entry, int defaultValue)
{
    std::optional<std::string> value = Get(section + "/" + entry);
    if (!value)
        return unsigned(defaultValue);
    try
    {
        // stoll reads leading digits and the result is cast to unsigned. "12abc" gives 12, and
        // "-1" wraps to the largest unsigned value. Text with no number throws, so the default is
        // used.
        return unsigned(std::stoll(*value));
    }
    catch (const std::exception&)
    {
        return unsigned(defaultValue);
    }
}

bool TestProfile::WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    std::lock_guard lock(m_Mutex);
    m_Values[section + "/" + entry] = std::to_string(value);
    // Each write is counted so that tests can check through Writes whether a value was saved. Set
    // is not counted.
    ++m_Writes;
    return true;
}

std::string TestProfile::GetProfileString(const std::string& section, const std::string& entry,
                                          const std::string& defaultValue)
{
    return Get(section + "/" + entry).value_or(defaultValue);
}

void TestProfile::Set(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_Mutex);
    m_Values[key] = value;
}

std::optional<std::string> TestProfile::Get(const std::string& key) const
{
    std::lock_guard lock(m_Mutex);
    auto found = m_Values.find(key);
    if (found == m_Values.end())
        return std::nullopt;
    return found->second;
}

int TestProfile::Writes() const
{
    std::lock_guard lock(m_Mutex);
    return m_Writes;
}

void OnlineTest::SetUp()
{
    DeviceLinkTest::SetUp();
    platform::HttpLimits limits;
    limits.Connect = std::chrono::milliseconds(2000);
    limits.Total = std::chrono::milliseconds(3000);
    platform::SetHttpLimits(limits);
    // Installs the test CA with no host mappings, so a test that never calls RouteTo connects to
    // no test server.
    RouteTo(std::vector<std::string>{});
    SetOnlineProfile(m_Profile);
}

void OnlineTest::TearDown()
{
    SetOnlineProfile(nullptr);
    // An empty route and default limits are put back before the base fixture tears down.
    platform::SetHttpTestRoute({});
    platform::SetHttpLimits({});
    DeviceLinkTest::TearDown();
}

void OnlineTest::RouteTo(int port)
{
    const std::string to = ":443:127.0.0.1:" + std::to_string(port);
    RouteTo({std::string(OSTRELAN_UPDATE_SITE_HOST) + to, std::string(OSTRELAN_PRODUCTION_API_HOST) + to});
}

void OnlineTest::RouteTo(const std::vector<std::string>& connectTo)
{
    // Every route carries the test CA file along with the mappings, so the client trusts only that
    // CA.
    platform::SetHttpTestRoute({TestPki::Get().AuthorityFile.string(), connectTo});
}
