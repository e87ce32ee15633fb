/*
 * Keeps one process-wide list of settings, which the exported call changes and HostSettings hands
 * out as a copy. A value is stored only after ApplySetting has accepted it on a scratch Config,
 * and one mutex guards both reading and changing the list.
 */
#include "client/host_settings.h"
#include "client/config.h"
#include "client/service.h"

#include <cstring>
#include <mutex>

namespace vesc {
namespace {

struct Store {
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> settings;
};

// Built at the first call, so it is ready even for code that runs during static initialization.
Store& S() {
    static Store store;
    return store;
}

void WriteReason(char* reason, int32_t size, const std::string& text) {
    if (!reason || size <= 0) return;
    // Leaves room for the terminator: with a size of 8, a text of 10 characters is cut to 7.
    size_t n = text.size() < (size_t)size ? text.size() : (size_t)size - 1;
    memcpy(reason, text.data(), n);
    reason[n] = 0;
}

} // namespace

std::vector<std::pair<std::string, std::string>> HostSettings() {
    std::lock_guard<std::mutex> g(S().lock);
    return S().settings;
}

} // namespace vesc

using namespace vesc;

extern "C" int32_t Vesc_VesdirSetConfig(const char* key, const char* value, char* reason,
                                        int32_t reasonSize) {
    WriteReason(reason, reasonSize, "");
    if (!key) {
        WriteReason(reason, reasonSize, "no setting named");
        return ERR_BAD_CONFIGURATION;
    }
    // Checked now, against a configuration of its own, so that the host hears of a bad value
    // when it gives it rather than at the next context.
    if (value) {
        Config scratch;
        std::string error;
        if (!ApplySetting(scratch, key, value, error)) {
            WriteReason(reason, reasonSize, error);
            return ERR_BAD_CONFIGURATION;
        }
    }
    // Locked only after the check, which needs nothing from the store.
    std::lock_guard<std::mutex> g(S().lock);
    auto& settings = S().settings;
    // Removing the old pair before appending keeps each key once and moves a key set again to the
    // end, which the order of HostSettings relies on. A null value just removes the key.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (it->first == key) {
            settings.erase(it);
            break;
        }
    }
    if (value) settings.emplace_back(key, value);
    return 0;
}
