// The client's last words kept for hosts that have no terminal: each context's, and the process's.
#pragma once

#include <cstdint>
#include <string>

namespace vesc {

struct Diagnostic {
    std::string text;  // the last line, as standard error has it after "vesdir client: "
    int32_t count = 0; // lines written so far
};

// While it lives, what the client says is also kept in d (a context's record).
class DiagnosticScope {
  public:
    explicit DiagnosticScope(Diagnostic& d);
    ~DiagnosticScope();
    DiagnosticScope(const DiagnosticScope&) = delete;
    DiagnosticScope& operator=(const DiagnosticScope&) = delete;

  private:
    Diagnostic* previous_;
};

void RememberDiagnostic(const std::string& what);

// Copies d into text (size bytes, cut at a whole character) and returns d.count.
int32_t CopyDiagnostic(const Diagnostic& d, char* text, int32_t size);

} // namespace vesc
