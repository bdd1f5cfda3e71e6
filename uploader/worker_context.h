// What the login and the upload work with: the window's services and the
// maker of the request objects their exchanges use.
#pragma once

#include <utility>

#include "http/request_object.h"
#include "uploader/window_services.h"

namespace quillon {

struct WorkerContext {
  // Implicit, so that log_in(window) and upload_image(window) run with the
  // real (libcurl) request objects; tests pass a factory of fakes or of none.
  WorkerContext(WindowServices& window_services,  // NOLINT(google-explicit-constructor)
                RequestObjectFactory factory = create_request_object)
      : window(window_services), make_request_object(std::move(factory)) {}

  WindowServices& window;
  // Makes each exchange's request object; one that gives null stands for a
  // system where none can be made.
  RequestObjectFactory make_request_object;
};

}  // namespace quillon
