// The picker's own way into the directory client, beside the library's: the client module's
// extensions (find, identity) and a context of its own at the top of the tree.
#pragma once

#include "apps/vesdir-pick/options.h"
#include "client/nwapi.h"
#include "platform/win32.h"
#include "vesdir32.h"

#include <string>
#include <vector>

struct DirectoryClient {
    HMODULE module = nullptr;
    NWDSContextHandle context = -1;
    PFN_NWDSCreateContext createContext = nullptr;
    PFN_NWDSGetContext getContext = nullptr;
    PFN_NWDSSetContext setContext = nullptr;
    PFN_NWDSFreeContext freeContext = nullptr;
    PFN_NWDSReadObjectInfo readObjectInfo = nullptr;
    PFN_VesdirFindObjects findObjects = nullptr;
    PFN_VesdirResolveName resolveName = nullptr;
    PFN_VesdirGetObjectIdentity identity = nullptr;
    PFN_VesdirGetObjectAttributes attributes = nullptr;
    PFN_VesdirGetGroupMembers groupMembers = nullptr;
    PFN_VesdirSetConfig setConfig = nullptr;
    PFN_VesdirGetLastDiagnostic lastDiagnostic = nullptr;
    PFN_NWDSAllocBuf allocBuf = nullptr;
    PFN_NWDSFreeBuf freeBuf = nullptr;
    PFN_NWDSList list = nullptr;

    // Loads the module and finds its functions.
    bool Load(std::string& error);
    // One of the client's settings for the contexts made after it (the library's too).
    bool Set(const char* key, const std::string& value, std::string& error);
    // Makes the picker's context, whose names are full names, typed or not.
    bool Open(bool typed, std::string& error);
    void Close();
    // True when name is a container the directory still has.
    bool IsContainer(const std::string& name);
    // Lists the top of the tree to its end, as opening it would: 0 when the directory answers,
    // else the client's code.
    int32_t ListTop();
};

struct FoundObject {
    std::string name;
    std::string baseClass;
};

// VesdirFindObjects (or how, of the same form) into a list; rc is the client's code.
int32_t FindObjects(DirectoryClient& c, const std::string& base, const std::string& text,
                    const std::vector<std::string>& classes, uint32_t flags,
                    std::vector<FoundObject>& out, bool& more, PFN_VesdirFindObjects how = nullptr);

// Gives the client the directory and the names the options ask for; false with the client's
// reason.
bool ConfigureClient(DirectoryClient& c, const Options& o, std::string& error);
