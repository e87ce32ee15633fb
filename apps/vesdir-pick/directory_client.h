// The picker's own way into the directory client, beside the library's: the client module's
// extensions (find, identity) and a context of its own at the top of the tree.
#pragma once

#include "client/nwapi.h"
#include "vesdir32.h"

#include <string>
#include <vector>

struct DirectoryClient {
    NWDSContextHandle context = -1;
    PFN_NWDSFreeContext freeContext = nullptr;
    PFN_NWDSReadObjectInfo readObjectInfo = nullptr;
    PFN_VesdirFindObjects findObjects = nullptr;
    PFN_VesdirGetObjectIdentity identity = nullptr;

    // Loads the module and makes a context whose names are full names, typed or not.
    bool Open(bool typed, std::string& error);
    void Close();
    // True when name is a container the directory still has.
    bool IsContainer(const std::string& name);
};

struct FoundObject {
    std::string name;
    std::string baseClass;
};

// VesdirFindObjects into a list; rc is the client's code.
int32_t FindObjects(DirectoryClient& c, const std::string& base, const std::string& text,
                    const std::vector<std::string>& classes, uint32_t flags,
                    std::vector<FoundObject>& out, bool& more);
