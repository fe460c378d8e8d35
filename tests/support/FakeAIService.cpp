/*
 * Runs an HTTP or TLS server from the httplib library on a loopback port and records every request
 * it receives. The constructor registers one handler for every path under each registered method.
 * That handler copies the request into a RecordedRequest and passes it to serve. serve asks
 * replyFor for the answer, then waits out any delay, hangs up, streams an endless body or sets the
 * content. m_mutex guards the requests, scripts and defaults that the server's threads and the
 * test thread share. m_stopMutex, m_stopping and m_stopped let the destructor cut short delays and
 * endless bodies before it stops the server and joins its thread.
 */
#include "FakeAIService.h"

#include "TestCertificates.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTest>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // A linear scan that returns the first match, so with a repeated header the earlier value
    // wins.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Only the body is set; the status 200 and the application/json content type come from the
// struct's defaults.
FakeReply FakeReply::chatCompletion(const QString &content)
{
    const QJsonObject message { { QStringLiteral("role"), QStringLiteral("assistant") },
        { QStringLiteral("content"), content } };
    const QJsonObject choice { { QStringLiteral("index"), 0 }, { QStringLiteral("message"), message },
        { QStringLiteral("finish_reason"), QStringLiteral("stop") } };
    const QJsonObject body { { QStringLiteral("id"), QStringLiteral("chatcmpl-test") },
        { QStringLiteral("object"), QStringLiteral("chat.completion") },
        { QStringLiteral("model"), QStringLiteral("gpt-4o") },
        { QStringLiteral("choices"), QJsonArray { choice } } };
    FakeReply reply;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return reply;
}

FakeReply FakeReply::withStatus(int status, const QByteArray &body)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

FakeReply FakeReply::redirect(int status, const QUrl &location)
{
    // The small JSON body goes along with the Location header, which holds the URL in its
    // percent-encoded form.
    FakeReply reply = withStatus(status, R"({"moved":true})");
    reply.headers.append({ "Location", location.toEncoded() });
    return reply;
}

FakeReply FakeReply::endless()
{
    FakeReply reply;
    reply.endlessBody = true;
    return reply;
}

FakeReply FakeReply::dropped()
{
    FakeReply reply;
    reply.dropConnection = true;
    return reply;
}

FakeAIService::FakeAIService(Transport transport)
    : m_transport(transport)
{
    if (transport == Transport::Tls) {
        m_server = std::make_unique<httplib::SSLServer>(
            QFile::encodeName(TestCertificates::serverCertificatePath()),
            QFile::encodeName(TestCertificates::serverKeyPath()));
    } else {
        m_server = std::make_unique<httplib::Server>();
    }

    // The defaults are in place before any handler is registered or the port is bound, so no
    // request can reach a route before its default exists.
    setDefault(
        "POST", "/v1/chat/completions", FakeReply::chatCompletion(QStringLiteral("This is a test answer.")));
    setDefault(
        "GET", "/v1/models", FakeReply::withStatus(200, R"({"object":"list","data":[{"id":"gpt-4o"}]})"));
    setDefault("HEAD", "/", FakeReply::withStatus(200));

    const auto handler = [this](const httplib::Request &req, httplib::Response &res) {
        RecordedRequest request;
        request.method = QByteArray::fromStdString(req.method);
        request.path = QByteArray::fromStdString(req.path);
        for (const auto &[name, value] : req.headers) {
            // The library files the connection's addresses among the headers.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR"
                || name == "LOCAL_PORT")
                continue;
            request.headers.append({ QByteArray::fromStdString(name), QByteArray::fromStdString(value) });
        }
        request.body = QByteArray::fromStdString(req.body);
        // The client's port travels with the request so that serve can find this connection's
        // socket when the reply drops it.
        serve(request, req.remote_port, &res);
    };
    // The regular expression matches every path, so every request under these methods reaches the
    // handler and is recorded.
    const char *everything = ".*";
    m_server->Get(everything, handler);
    m_server->Post(everything, handler);
    m_server->Put(everything, handler);
    m_server->Patch(everything, handler);
    m_server->Delete(everything, handler);
    m_server->Options(everything, handler);

    // When the server is not valid, the constructor returns with m_port still 0 and no thread, so
    // isRunning reports false.
    if (!m_server->is_valid())
        return;
    // Port 0 is asked of the system, which picks a free one; a non-positive result means binding
    // failed.
    const int port = m_server->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // A server that is stopped before its thread starts listening never
    // notices and keeps waiting for a connection, so the destructor would
    // wait for ever: the service only counts as running once it listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_server->is_running())
        m_port = port;
}

// The stop flag is set and waiters are woken first, so a handler sleeping out a delay returns and
// an endless body's provider ends. Without this, stop would wait on those threads.
FakeAIService::~FakeAIService()
{
    {
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_server->stop();
    // Each connection a client keeps open for its next request holds a
    // thread of the server until the keep-alive runs out (5 s), and the
    // server's thread waits for them all: hang up on them instead.
    hangUp(everyClient);
    // The thread is not joinable when the constructor returned before starting it.
    if (m_thread.joinable())
        m_thread.join();
}

QUrl FakeAIService::baseUrl() const
{
    const QString scheme = m_transport == Transport::Tls ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port));
}

void FakeAIService::enqueue(const QByteArray &method, const QByteArray &path, const FakeReply &reply)
{
    QMutexLocker locker(&m_mutex);
    // Replies for a route form a queue served in order of enqueueing. For example, two enqueued
    // replies answer the first two requests, and the third gets the default.
    m_scripts[{ method, path }].push_back(reply);
}

void FakeAIService::setDefault(const QByteArray &method, const QByteArray &path, const FakeReply &reply)
{
    QMutexLocker locker(&m_mutex);
    // A later call for the same route replaces the earlier default.
    m_defaults[{ method, path }] = reply;
}

QList<RecordedRequest> FakeAIService::requests() const
{
    QMutexLocker locker(&m_mutex);
    // Returns a copy, so the caller can read it while server threads keep appending.
    return m_requests;
}

QList<RecordedRequest> FakeAIService::requests(const QByteArray &method, const QByteArray &path) const
{
    QList<RecordedRequest> matching;
    // Goes through requests() so the lock is held only while copying; method and path must match
    // exactly, in case too.
    for (const RecordedRequest &request : requests()) {
        if (request.method == method && request.path == path)
            matching.append(request);
    }
    return matching;
}

QList<RecordedRequest> FakeAIService::chatRequests() const
{
    return requests("POST", "/v1/chat/completions");
}

bool FakeAIService::waitForRequests(int count, int timeoutMs) const
{
    // qWaitFor keeps processing Qt events, so a client on the test thread can progress while the
    // server's threads record. It returns false once timeoutMs passes.
    return QTest::qWaitFor([&] { return requests().size() >= count; }, timeoutMs);
}

FakeReply FakeAIService::replyFor(const RecordedRequest &request)
{
    QMutexLocker locker(&m_mutex);
    // The request is recorded before its reply is chosen, so it counts even when the reply delays
    // or drops the connection.
    m_requests.append(request);
    const Route route { request.method, request.path };
    if (auto script = m_scripts.find(route); script != m_scripts.end() && !script->second.empty()) {
        FakeReply reply = script->second.front();
        script->second.pop_front();
        return reply;
    }
    if (auto fallback = m_defaults.find(route); fallback != m_defaults.end())
        return fallback->second;
    // Reached by a route with no script left and no default, for example GET /v1/other.
    return FakeReply::withStatus(404, R"({"error":{"message":"Not found"}})");
}

void FakeAIService::serve(const RecordedRequest &request, int remotePort, void *response)
{
    const FakeReply reply = replyFor(request);
    // This runs after replyFor has released m_mutex, so other requests keep being served during
    // the delay; the predicate ends the wait early once stopping.
    if (reply.delay.count() > 0) {
        std::unique_lock lock(m_stopMutex);
        m_stopped.wait_for(lock, reply.delay, [this] { return m_stopping; });
    }
    if (reply.dropConnection) {
        // The response is left unset; after the shutdown the library cannot send anything on this
        // connection.
        hangUp(remotePort);
        return;
    }
    auto &res = *static_cast<httplib::Response *>(response);
    res.status = reply.status;
    for (const auto &[name, value] : reply.headers)
        res.set_header(name.toStdString(), value.toStdString());
    // The library calls this provider again and again, and each call writes one 64 KiB piece.
    // Returning false ends the body, which happens on stop or when the sink cannot take the piece
    // because the client is gone.
    if (reply.endlessBody) {
        res.set_chunked_content_provider(
            reply.contentType.toStdString(), [this](size_t, httplib::DataSink &sink) {
                // Built once and shared by every call and thread, since it is only read.
                static const std::string piece(64 * 1024, 'x');
                {
                    std::lock_guard lock(m_stopMutex);
                    if (m_stopping)
                        return false;
                }
                if (!sink.write(piece.data(), piece.size()))
                    return false;
                m_endlessBytesSent += qint64(piece.size());
                return true;
            });
        return;
    }
    // The content type comes from the reply, application/json unless the reply changed it.
    res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
}

// The HTTP library offers no way to hang up on a client, so find the
// service's end of the connection by the client's port and shut it down:
// the client then sees the connection end before any answer, and the
// server's thread for it stops waiting for the next request.
void FakeAIService::hangUp(int remotePort) const
{
    // Lists this process's open descriptors; any that is not a connected IPv4 socket fails the
    // checks below and is skipped.
    const QStringList descriptors
        = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : descriptors) {
        const int fd = name.toInt();
        sockaddr_in peer = {};
        sockaddr_in local = {};
        socklen_t peerLength = sizeof peer;
        socklen_t localLength = sizeof local;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0
            || peer.sin_family != AF_INET)
            continue;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0)
            continue;
        // A client in this same process also has a socket whose peer port is m_port, but its local
        // port differs, so only the service's ends get through.
        if (ntohs(local.sin_port) != m_port)
            continue; // a client's end, or not the service's
        // everyClient is 0, which no connected peer has as its port. shutdown leaves the
        // descriptor open for the library to close, while waking any thread blocked reading it.
        if (remotePort == everyClient) {
            ::shutdown(fd, SHUT_RDWR);
        } else if (ntohs(peer.sin_port) == remotePort) {
            ::shutdown(fd, SHUT_RDWR);
            // A client port identifies one connection, so the search stops at the first match.
            return;
        }
    }
}
