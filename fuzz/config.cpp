// The configuration file a user writes (key = value lines), read as a context reads it. Every
// file gives a configuration naming one directory, or a message saying why not.
#include "client/config.h"
#include "fuzz/memory_file.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace vesc;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Only the file speaks: settings from the environment would hide what it says.
    std::vector<std::string> ours;
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "VESDIR_", 7) == 0) ours.emplace_back(*e, strcspn(*e, "="));
    for (const auto& name : ours)
        unsetenv(name.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    const std::string& path = file.Write(data, size);
    setenv("VESDIR_CONFIG", path.c_str(), 1);
    Config config;
    std::string error;
    if (LoadConfig(config, error)) {
        if (config.ldifPath.empty() == config.uri.empty()) abort(); // one directory exactly
        (void)config.Fingerprint();
    } else if (error.empty()) {
        abort();
    }
    return 0;
}
