#include "client/diagnostic.h"

#include "client/service.h"
#include "client/session.h"

#include <cstring>
#include <mutex>

namespace vesc {
namespace {

struct Kept {
    std::mutex lock;
    Diagnostic process;
    // The record of the context whose entry point runs: they run one at a time, under the
    // client's lock.
    Diagnostic* context = nullptr;
};

Kept& K() {
    static Kept* k = new Kept; // never destroyed, as the client's state
    return *k;
}

} // namespace

DiagnosticScope::DiagnosticScope(Diagnostic& d) {
    std::lock_guard<std::mutex> g(K().lock);
    previous_ = K().context;
    K().context = &d;
}

DiagnosticScope::~DiagnosticScope() {
    std::lock_guard<std::mutex> g(K().lock);
    K().context = previous_;
}

void RememberDiagnostic(const std::string& what) {
    std::lock_guard<std::mutex> g(K().lock);
    for (Diagnostic* d : {&K().process, K().context}) {
        if (!d) continue;
        d->text = what;
        d->count++;
    }
}

int32_t CopyDiagnostic(const Diagnostic& d, char* text, int32_t size) {
    if (text && size > 0) {
        size_t n = d.text.size() < (size_t)size ? d.text.size() : (size_t)size - 1;
        // A line cut short still ends on a whole UTF-8 character.
        if (n < d.text.size())
            while (n > 0 && ((unsigned char)d.text[n] & 0xC0) == 0x80)
                n--;
        memcpy(text, d.text.data(), n);
        text[n] = 0;
    }
    return d.count;
}

} // namespace vesc

using namespace vesc;

extern "C" int32_t Vesc_VesdirGetLastDiagnostic(NWDSContextHandle context, char* text,
                                                int32_t size) {
    if (size < 0 || (size > 0 && !text)) return ERR_INVALID_REQUEST;
    if (context == 0) {
        std::lock_guard<std::mutex> g(K().lock);
        return CopyDiagnostic(K().process, text, size);
    }
    int32_t count = 0;
    NWDSCCODE rc = WithSession(context, [&](Session& s) -> NWDSCCODE {
        count = CopyDiagnostic(s.diagnostic, text, size);
        return 0;
    });
    return rc ? rc : count;
}
