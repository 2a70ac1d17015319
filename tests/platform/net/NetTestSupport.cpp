/*
 * Supplies RTMP tests with ready-made messages, ways to drive an event loop until something
 * happens, and servers to talk to on the loopback address. Two servers run as child processes,
 * Node.js and nginx; their constructors return once the server has given or opened its port, or
 * leave a reason in unavailable_. The third is a thread in the test process that speaks just
 * enough RTMP to accept a connect and then floods the client with pings. Destructors stop what the
 * constructors started, so a server object must outlive the connections a test makes to it.
 */
#include "NetTestSupport.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/codec/Amf0.hpp"
#include "platform/net/RtmpChunkReader.hpp"
#include "platform/net/RtmpChunkWriter.hpp"
#include "platform/net/RtmpHandshake.hpp"

namespace torvane::net::test {

using codec::AmfValue;

// Version byte 3 and then two packets of filler, standing for S0, S1 and S2. The second packet
// doesn't echo what the client sent, so the same bytes serve for any client.
codec::Bytes serverHandshake()
{
    codec::Bytes out{3};
    out.insert(out.end(), 2 * RtmpHandshake::kPacketSize, 0x5A);
    return out;
}

// A new writer for each call has no earlier message to shorten its headers against, so the result
// can be read on its own. The receiver must be using the same chunk size, or it will look for
// chunk headers in the wrong places.
codec::Bytes chunked(const RtmpMessage& message, std::uint32_t chunkSize)
{
    RtmpChunkWriter writer;
    writer.setChunkSize(chunkSize);
    codec::Bytes out;
    writer.write(message, out);
    return out;
}

RtmpMessage command(const std::vector<AmfValue>& values)
{
    RtmpMessage message;
    message.chunkStreamId = 3;
    message.type = static_cast<std::uint8_t>(RtmpMessageType::CommandAmf0);
    message.payload = codec::Amf0::writeAll(values);
    return message;
}

// The 1.0 is the transaction number, which RTMP fixes at 1 for connect; the client matches the
// answer to its request by it. The null takes the place of the server's properties.
RtmpMessage connectResult(double objectEncoding)
{
    codec::AmfObject info;
    info.set("level", AmfValue("status"));
    info.set("code", AmfValue("NetConnection.Connect.Success"));
    info.set("description", AmfValue("Connection succeeded."));
    info.set("objectEncoding", AmfValue(objectEncoding));
    return command({AmfValue("_result"), AmfValue(1.0), AmfValue::null(), AmfValue(std::move(info))});
}

// Skips the client's side of the handshake, one version byte and two packets, and parses the rest.
// If no more than the handshake has been sent, the list is empty.
std::vector<RtmpMessage> sentMessages(const codec::Bytes& sent)
{
    const std::size_t handshake = 1 + 2 * RtmpHandshake::kPacketSize;
    std::vector<RtmpMessage> messages;
    if (sent.size() <= handshake) return messages;
    // The client's own chunk-size change is applied by the reader as it goes.
    RtmpChunkReader reader;
    reader.feed(codec::ByteView(sent).subspan(handshake), messages);
    return messages;
}

// Runs the loop in real time. The condition is tested before the deadline, so one that already
// holds succeeds even with a bound of 0.
bool driveUntil(app::EventLoop& loop, const std::function<bool()>& done, double boundMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        loop.runDue();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

// Here the loop's own time is moved by 1 each turn, while the bound still counts real time. The
// short sleep lets sockets and other threads make progress in between.
bool advanceUntil(app::EventLoop& loop, const std::function<bool()>& done, double boundMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        loop.advance(1);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

namespace {}  // namespace

// Returns the first executable match, or an empty string. /usr/sbin is searched last because
// servers such as nginx often live there and a user's PATH may lack it. An empty entry means the
// current folder: "/a::/b" tries /a, ".", /b and then /usr/sbin.
std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string rest = std::string(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin") + ":/usr/sbin";
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = rest.find(':', start);
        const std::string dir = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// Only the exact value "true" counts; CI=1 gives false.
bool servicesRequired()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

namespace {

// Sends `signal` (0: none, the child is ending already) and waits two seconds at most for
// the child to end; then kills it.
void stopChild(pid_t pid, int signal)
{
    // Zero and negative ids must not reach kill, where 0 means the whole process group and -1
    // every process that may be signalled.
    if (pid <= 0) return;
    if (signal != 0) ::kill(pid, signal);
    // 200 tries 10 ms apart make the two seconds. A successful waitpid also reaps the child, so no
    // zombie is left.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::string loopbackUri(int port, const std::string& app)
{
    return "rtmp://127.0.0.1:" + std::to_string(port) + "/" + app;
}

std::filesystem::path sourceDir()
{
    const char* source = std::getenv("TORVANE_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".");
}

}  // namespace

// Runs a script under node with its stdin and stdout on pipes. The port comes back over stdout,
// and stdin is held open for the life of this object, because closing it is what tells the server
// to stop.
TestServer::TestServer(const std::vector<std::string>& args, NodePeer peer)
{
    const std::string node = findProgram("node");
    if (node.empty()) {
        unavailable_ = "node is not installed; the loopback RTMP server needs Node.js";
        return;
    }
    const bool room = peer == NodePeer::Room;
    const std::filesystem::path dir = sourceDir() / (room ? "tests/net/server" : "tests/net/media-server");
    if (!std::filesystem::exists(dir / "node_modules")) {
        unavailable_ = "the test server's packages are missing: run npm ci in " + dir.string();
        return;
    }
    int in[2];
    int out[2];
    // Close-on-exec keeps these descriptors out of other child processes. The copies that dup2
    // makes lose the flag, so node keeps just its stdin and stdout. A stray copy of the stdin
    // write end elsewhere would keep the server from ever seeing it close.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        unavailable_ = "cannot make pipes for the test server";
        return;
    }
    const std::string script = (dir / (room ? "server.js" : "run.js")).string();
    // Made before the fork: the child only execs.
    std::vector<std::string> words = {node, script};
    if (room) words.insert(words.end(), {"--idle-ms", "60000"});
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into the strings of `words`, which must not change or go away before the
    // exec. Building them here also avoids allocating in the child, which can hang if another
    // thread held the allocator's lock at the fork.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execv(node.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdinFd_ = in[1];
    if (pid_ < 0) {
        ::close(out[0]);
        unavailable_ = "cannot start node";
        return;
    }
    // The first line is the port; a generous bound covers a slow start.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
        // The 15 seconds apply to each wait, not to the whole line. A read may bring only part of
        // the line, so pieces are gathered until the newline.
        if (::poll(&p, 1, 15000) <= 0) break;
        char buffer[64];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // atoi stops at the first character that is no digit and gives 0 for empty or other text, so a
    // server that died early ends up as unavailable.
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) unavailable_ = "the test server printed no port";
}

TestServer::~TestServer()
{
    // Must come before the wait below, which sends no signal at first and relies on the server
    // ending by itself.
    if (stdinFd_ >= 0) ::close(stdinFd_);  // the server stops when its stdin closes
    stopChild(pid_, 0);
}

std::string TestServer::uri(const std::string& app) const { return loopbackUri(port_, app); }

namespace {

// Reads exactly `size` bytes, waiting at most `boundMs` in all; false on a closed or silent peer.
bool readExactly(int fd, std::uint8_t* out, std::size_t size, const std::atomic<bool>& stop, int boundMs = 10000)
{
    std::size_t have = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (have < size) {
        // The polls last 20 ms at most, so a stop request is noticed quickly even when the peer
        // sends nothing.
        if (stop || std::chrono::steady_clock::now() > deadline) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(fd, out + have, size - have, 0);
        if (n <= 0) return false;
        have += static_cast<std::size_t>(n);
    }
    return true;
}

// send may take only a part, so the rest is offered again until all is gone. MSG_NOSIGNAL turns a
// closed connection into an error return; otherwise SIGPIPE would end the whole test program.
bool sendAll(int fd, codec::ByteView bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FloodingServer::FloodingServer()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A small receive buffer, inherited by the accepted socket: what the client sends piles
    // up on the client's side.
    const int small = 4096;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at 0, so the system picks a free one and getsockname tells which. If any
    // of these calls fails, no thread is started.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 1) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FloodingServer::~FloodingServer()
{
    // The flag goes first so that the thread can end, and the listening socket is closed only
    // after the join because the thread may still be polling it.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
}

std::string FloodingServer::uri(const std::string& app) const { return loopbackUri(port_, app); }

// Takes a single client through handshake and connect, then stops reading and only writes. `ok`
// carries a failure past the remaining stages to the close at the end.
void FloodingServer::serve()
{
    int fd = -1;
    while (!stop_ && fd < 0) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (fd < 0) return;
    const timeval bound{1, 0};  // a write never waits long, so the destructor ends the flood
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    codec::Bytes c0c1(1 + RtmpHandshake::kPacketSize);
    codec::Bytes c2(RtmpHandshake::kPacketSize);
    // The client sends its last packet only after it has seen the server's, so the answer has to
    // go out between the two reads.
    bool ok = readExactly(fd, c0c1.data(), c0c1.size(), stop_) && sendAll(fd, serverHandshake()) &&
              readExactly(fd, c2.data(), c2.size(), stop_);
    // Read until the connect command is whole, then never again.
    RtmpChunkReader reader;
    std::vector<RtmpMessage> messages;
    auto hasConnect = [&] {
        return std::any_of(messages.begin(), messages.end(), [](const RtmpMessage& m) {
            return m.type == static_cast<std::uint8_t>(RtmpMessageType::CommandAmf0);
        });
    };
    // Read byte by byte so that nothing after the connect command is taken from the socket;
    // whatever else the client sends stays there and fills the small receive buffer.
    while (ok && !hasConnect()) {
        std::uint8_t byte = 0;
        ok = readExactly(fd, &byte, 1, stop_);
        if (ok) reader.feed(codec::ByteView(&byte, 1), messages);
    }
    ok = ok && sendAll(fd, chunked(connectResult()));
    // Ping requests (user control event 6), many to a write.
    RtmpMessage ping;
    ping.chunkStreamId = kControlChunkStream;
    ping.type = static_cast<std::uint8_t>(RtmpMessageType::UserControl);
    // Two bytes give the event, 0 and 6, and the other four are the ping's timestamp, here 1.
    ping.payload = {0, 6, 0, 0, 0, 1};
    const codec::Bytes one = chunked(ping);
    codec::Bytes burst;
    for (int i = 0; i < 4096; ++i) burst.insert(burst.end(), one.begin(), one.end());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::size_t flooded = 0;
    // The flood ends at 1 GiB, after 60 seconds, on a stop request or when the connection fails,
    // whichever comes first.
    while (ok && !stop_ && flooded < (std::size_t{1} << 30) && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        if ((p.revents & (POLLERR | POLLHUP)) != 0) break;
        // Without MSG_DONTWAIT the call could block until the whole burst fits or the send timeout
        // strikes. This way it returns what the socket takes now, and a full socket simply leads
        // to another poll.
        const ssize_t n = ::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) break;
        // Counts what this send took; the remainder that sendAll delivers is not added, so the
        // limit is approximate.
        flooded += static_cast<std::size_t>(n);
        // Whole bursts only, so every ping reaches the client complete.
        if (static_cast<std::size_t>(n) < burst.size() &&
            !sendAll(fd, codec::ByteView(burst).subspan(static_cast<std::size_t>(n))))
            break;
    }
    // Set only if the flood broke off because the connection failed. A stop, the deadline, the
    // byte limit or an earlier failure in the handshake doesn't count as a drop.
    if (ok && !stop_ && std::chrono::steady_clock::now() < deadline && flooded < (std::size_t{1} << 30))
        dropped_ = true;
    ::close(fd);
}

namespace {

// Made before a fork: the child only execs.
std::vector<char*> argvOf(std::vector<std::string>& words)
{
    // The result points into `words`, so the caller must keep that vector alive and unchanged
    // until the exec.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

// Binds to port 0 so that the system chooses, asks which port it was and closes the socket again.
// The result is 0 if either call fails.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Tests for a listener by really connecting and hanging up at once, so the server sees a brief
// empty connection for each successful probe.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

// Returns what the program wrote to stdout and stderr, in one text, until it ended or the time ran
// out. The first word must be a path, since execv doesn't search PATH. A failed exec gives an
// empty text, just like a program that prints nothing.
std::string runProgram(const std::vector<std::string>& argvIn, int boundMs)
{
    std::vector<std::string> words = argvIn;
    std::vector<char*> argv = argvOf(words);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return "cannot make a pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // End of file comes once no process holds the write end any more. That works only because
        // the parent closed its own copy right after the fork.
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // Ends a program that overran its time; one that has already ended is merely reaped.
    stopChild(pid, SIGKILL);
    return text;
}

// Writes a configuration into a new temporary folder, starts nginx on it and returns when the port
// accepts connections. A missing program or module, or a failed start, leaves the reason in
// unavailable_.
NginxServer::NginxServer(int pingMs)
{
    const std::string nginx = findProgram("nginx");
    const std::string module = "/usr/lib/nginx/modules/ngx_rtmp_module.so";
    if (nginx.empty() || !std::filesystem::exists(module)) {
        unavailable_ = "nginx with its RTMP module is not installed (nginx, libnginx-mod-rtmp)";
        return;
    }
    // mkdtemp writes the chosen name over the X's, so this must be an array and not a pointer to a
    // literal.
    char templ[] = "/tmp/torvane-nginx-XXXXXX";
    if (::mkdtemp(templ) == nullptr) {
        unavailable_ = "cannot make a folder for nginx";
        return;
    }
    dir_ = templ;
    port_ = freeLoopbackPort();
    const std::string ping = std::to_string(pingMs) + "ms";
    const std::string conf = dir_ + "/nginx.conf";
    std::FILE* f = std::fopen(conf.c_str(), "w");
    if (f == nullptr) {
        unavailable_ = "cannot write the nginx configuration";
        return;
    }
    // With daemon and master process off, nginx stays in the very process that was forked, so pid_
    // is the one to signal and wait for. The same duration serves as ping interval and as ping
    // timeout.
    std::fprintf(f,
                 "load_module %s;\n"
                 "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                 "pid %s/nginx.pid;\nerror_log %s/error.log info;\n"
                 "events { worker_connections 64; }\n"
                 "rtmp {\n  server {\n    listen 127.0.0.1:%d;\n    chunk_size %u;\n    ack_window %u;\n"
                 "    ping %s;\n    ping_timeout %s;\n    application torvane { live on; }\n  }\n}\n",
                 module.c_str(), dir_.c_str(), dir_.c_str(), port_, kChunkSize, kAckWindow, ping.c_str(), ping.c_str());
    std::fclose(f);
    // Naming the error log on the command line as well means that errors found while reading the
    // configuration also land in the file that log() reads.
    std::vector<std::string> words = {nginx, "-p", dir_, "-e", dir_ + "/error.log", "-c", conf};
    std::vector<char*> argv = argvOf(words);
    pid_ = ::fork();
    if (pid_ == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Tries the port every 10 ms for up to ten seconds, but gives up at once if nginx has already
    // exited, as it does on a bad configuration.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!accepts(port_)) {
        if (std::chrono::steady_clock::now() > deadline || ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            unavailable_ = "nginx did not start: " + log();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

NginxServer::~NginxServer()
{
    // SIGQUIT asks nginx for an orderly shutdown. The folder goes only afterwards, since a running
    // nginx still writes its log there.
    stopChild(pid_, SIGQUIT);
    if (!dir_.empty()) {
        // With an error code passed in, a folder that can't be removed doesn't throw out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

std::string NginxServer::uri(const std::string& app) const { return loopbackUri(port_, app); }

// Reads the file anew on each call, so the text holds what nginx has logged so far; if the file
// can't be opened, it is empty.
std::string NginxServer::log() const
{
    std::FILE* f = std::fopen((dir_ + "/error.log").c_str(), "r");
    if (f == nullptr) return {};
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

}  // namespace torvane::net::test
