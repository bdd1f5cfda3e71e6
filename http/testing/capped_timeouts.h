// A request object that passes every call to another one but holds each time
// limit at a cap, so that a test of code with fixed long time-outs (the login's
// and the upload's 15 s) sees a silent server time out within the cap.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "http/request_object.h"

namespace quillon::testing {

class CappedTimeouts final : public RequestObject {
 public:
  CappedTimeouts(std::shared_ptr<RequestObject> inner, std::int32_t cap_ms)
      : inner_(std::move(inner)), cap_ms_(cap_ms) {}

  // A factory of libcurl request objects with every limit at most cap_ms
  // (a limit of "none" becomes cap_ms too); null when libcurl makes none.
  static RequestObjectFactory factory(std::int32_t cap_ms) {
    return [cap_ms]() -> std::shared_ptr<RequestObject> {
      std::shared_ptr<RequestObject> inner = create_request_object();
      if (!inner) return nullptr;
      auto capped = std::make_shared<CappedTimeouts>(std::move(inner), cap_ms);
      // Limits even when the caller sets none.
      capped->SetTimeouts(0, 0, 0, 0);
      return capped;
    };
  }

  void SetTimeouts(std::int32_t resolve_ms, std::int32_t connect_ms, std::int32_t send_ms,
                   std::int32_t receive_ms) override {
    inner_->SetTimeouts(cap(resolve_ms), cap(connect_ms), cap(send_ms), cap(receive_ms));
  }
  void SetProxy(std::int32_t setting, const Text& server) override { inner_->SetProxy(setting, server); }
  void Open(const Text& method, const Text& url, bool asynchronous) override {
    inner_->Open(method, url, asynchronous);
  }
  void Option(std::int32_t index, std::int32_t value) override { inner_->Option(index, value); }
  void SetCredentials(const Text& user, const Text& password, std::int32_t target) override {
    inner_->SetCredentials(user, password, target);
  }
  void SetRequestHeader(const Text& name, const Text& value) override {
    inner_->SetRequestHeader(name, value);
  }
  void Send(const Bytes& body) override { inner_->Send(body); }
  void Send(const Text& body) override { inner_->Send(body); }
  void Send(BodySource& source) override { inner_->Send(source); }
  void SetProgress(ProgressCallback callback, std::chrono::milliseconds interval) override {
    inner_->SetProgress(std::move(callback), interval);
  }
  Bytes ResponseBody() override { return inner_->ResponseBody(); }
  Text GetAllResponseHeaders() override { return inner_->GetAllResponseHeaders(); }
  std::int32_t Status() override { return inner_->Status(); }
  Text StatusText() override { return inner_->StatusText(); }
  ExchangeFailure Failure() override { return inner_->Failure(); }

 private:
  std::int32_t cap(std::int32_t ms) const { return ms <= 0 ? cap_ms_ : std::min(ms, cap_ms_); }

  std::shared_ptr<RequestObject> inner_;
  std::int32_t cap_ms_;
};

}  // namespace quillon::testing
