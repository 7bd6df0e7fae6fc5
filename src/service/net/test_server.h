#pragma once

// A real HTTP(S) server on the loopback for the tests of the network code, on a port of its own,
// and the scripted and stalling servers made with it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace kivora::net::testing {

// A self-signed certificate for 127.0.0.1 and localhost, made for one test.
class SelfSignedCertificate {
 public:
  SelfSignedCertificate() {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert_, name);
    add_extension(NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(NID_basic_constraints, "critical,CA:TRUE");
    X509_sign(cert_, key_, EVP_sha256());
  }
  ~SelfSignedCertificate() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  SelfSignedCertificate(const SelfSignedCertificate&) = delete;
  SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

  X509* cert() const { return cert_; }
  EVP_PKEY* key() const { return key_; }

  std::string pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert_);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
  }

 private:
  void add_extension(int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert_, cert_, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(cert_, extension, -1);
    X509_EXTENSION_free(extension);
  }

  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
};

// Register handlers on server() first, then start(). Connections close after each response,
// so that a client that keeps its pool never holds up the server's stop; a test of connection
// reuse keeps them open with keep_connections_open().
class TestServer {
 public:
  TestServer() : server_(std::make_unique<httplib::Server>()) { server_->set_keep_alive_max_count(1); }
  explicit TestServer(const SelfSignedCertificate& certificate)
      : server_(std::make_unique<httplib::SSLServer>(certificate.cert(), certificate.key())),
        scheme_("https") {
    server_->set_keep_alive_max_count(1);
  }
  ~TestServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  httplib::Server& server() { return *server_; }
  void keep_connections_open() { server_->set_keep_alive_max_count(5); }

  // On a free port of the host, or on the given port.
  void start(std::string host = "127.0.0.1", int port = 0) {
    host_ = host;
    if (port == 0) {
      port_ = server_->bind_to_any_port(host);
    } else if (server_->bind_to_port(host, port)) {
      port_ = port;
    }
    if (port_ <= 0) throw std::runtime_error("test server cannot bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  int port() const { return port_; }
  std::string url(std::string_view path) const {
    return scheme_ + "://" + host_ + ":" + std::to_string(port_) + std::string(path);
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_ = "http";
  std::string host_;
  int port_ = 0;
  std::thread thread_;
};

// Answers the requests of one path from a script; the last answer repeats.
class Script {
 public:
  struct Answer {
    Answer(int status = 200, std::string body = {},
           std::vector<std::pair<std::string, std::string>> headers = {})
        : status(status), body(std::move(body)), headers(std::move(headers)) {}
    int status;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  struct Seen {
    std::string if_none_match;
    bool has_if_none_match = false;
    std::string authorization;
  };

  Script(TestServer& server, const std::string& path, std::vector<Answer> answers)
      : answers_(answers.begin(), answers.end()) {
    server.server().Get(path, [this](const httplib::Request& request, httplib::Response& response) {
      Answer answer;
      {
        std::lock_guard lock(mutex_);
        seen_.push_back(Seen{request.get_header_value("If-None-Match"),
                             request.has_header("If-None-Match"),
                             request.get_header_value("Authorization")});
        answer = answers_.front();
        if (answers_.size() > 1) answers_.pop_front();
      }
      response.status = answer.status;
      for (const auto& [name, value] : answer.headers) response.set_header(name, value);
      if (!answer.body.empty()) response.set_content(answer.body, "application/octet-stream");
    });
  }

  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::deque<Answer> answers_;
  std::vector<Seen> seen_;
};

// Serves "/stall": the first bytes of a longer body, then nothing until it is dropped.
class StallingServer {
 public:
  explicit StallingServer(std::string first = "0123456789", size_t length = 100)
      : first_(std::move(first)) {
    server_.server().Get("/stall", [this, length](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(
          length, "application/octet-stream",
          [this](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) return sink.write(first_.data(), first_.size());
            std::unique_lock lock(mutex_);
            stalled_ = true;
            ended_.wait(lock, [this] { return done_; });
            return false;
          });
    });
    server_.start();
  }
  ~StallingServer() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
  }
  std::string url() const { return server_.url("/stall"); }
  // True once a transfer got the first bytes and waits for the rest.
  bool stalled() {
    std::lock_guard lock(mutex_);
    return stalled_;
  }

 private:
  std::string first_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool stalled_ = false;
  bool done_ = false;
  TestServer server_;  // stops before what its handler uses goes
};

}  // namespace kivora::net::testing
