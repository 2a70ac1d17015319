#include "NetTestSupport.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/codec/Amf0.hpp"
#include "platform/net/RtmpChunkReader.hpp"
#include "platform/net/RtmpChunkWriter.hpp"
#include "platform/net/RtmpHandshake.hpp"

namespace torvane::net::test {

using codec::AmfValue;

codec::Bytes serverHandshake() {
    codec::Bytes out{3};
    out.insert(out.end(), 2 * RtmpHandshake::kPacketSize, 0x5A);
    return out;
}

codec::Bytes chunked(const RtmpMessage& message, std::uint32_t chunkSize) {
    RtmpChunkWriter writer;
    writer.setChunkSize(chunkSize);
    codec::Bytes out;
    writer.write(message, out);
    return out;
}

RtmpMessage command(const std::vector<AmfValue>& values) {
    RtmpMessage message;
    message.chunkStreamId = 3;
    message.type = static_cast<std::uint8_t>(RtmpMessageType::CommandAmf0);
    message.payload = codec::Amf0::writeAll(values);
    return message;
}

RtmpMessage connectResult(double objectEncoding) {
    codec::AmfObject info;
    info.set("level", AmfValue("status"));
    info.set("code", AmfValue("NetConnection.Connect.Success"));
    info.set("description", AmfValue("Connection succeeded."));
    info.set("objectEncoding", AmfValue(objectEncoding));
    return command({AmfValue("_result"), AmfValue(1.0), AmfValue::null(), AmfValue(std::move(info))});
}

std::vector<RtmpMessage> sentMessages(const codec::Bytes& sent) {
    const std::size_t handshake = 1 + 2 * RtmpHandshake::kPacketSize;
    std::vector<RtmpMessage> messages;
    if (sent.size() <= handshake) return messages;
    // The client's own chunk-size change is applied by the reader as it goes.
    RtmpChunkReader reader;
    reader.feed(codec::ByteView(sent).subspan(handshake), messages);
    return messages;
}

bool driveUntil(app::EventLoop& loop, const std::function<bool()>& done, double boundMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        loop.runDue();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

bool advanceUntil(app::EventLoop& loop, const std::function<bool()>& done, double boundMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        loop.advance(1);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

namespace {

std::string findNode() {
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = rest.find(':', start);
        const std::string dir = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/node";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

}  // namespace

TestServer::TestServer() {
    const std::string node = findNode();
    if (node.empty()) {
        unavailable_ = "node is not installed; the loopback RTMP server needs Node.js";
        return;
    }
    const char* source = std::getenv("TORVANE_SOURCE_DIR");
    const std::filesystem::path dir = std::filesystem::path(source != nullptr ? source : ".") / "tests/net/server";
    if (!std::filesystem::exists(dir / "node_modules")) {
        unavailable_ = "the test server's packages are missing: run npm ci in " + dir.string();
        return;
    }
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        unavailable_ = "cannot make pipes for the test server";
        return;
    }
    const std::string script = (dir / "server.js").string();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execl(node.c_str(), node.c_str(), script.c_str(), "--idle-ms", "60000", static_cast<char*>(nullptr));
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
        if (::poll(&p, 1, 15000) <= 0) break;
        char buffer[64];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) unavailable_ = "the test server printed no port";
}

TestServer::~TestServer() {
    if (stdinFd_ >= 0) ::close(stdinFd_);  // the server stops when its stdin closes
    if (pid_ > 0) {
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string TestServer::uri(const std::string& app) const {
    return "rtmp://127.0.0.1:" + std::to_string(port_) + "/" + app;
}

}  // namespace torvane::net::test
