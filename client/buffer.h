// The buffers the entry points fill and read: a filter's tokens (filter.cpp), or a listing's
// results, each a 16-bit name length, the name with its zero byte, and the object's Object_Info_T.
#pragma once

#include "client/nwapi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct NWDSBuffer {
    uint32_t magic;
    uint32_t operation;
    size_t size;
    size_t used;
    size_t readPos;
    uint32_t count;
    uint32_t read;
    bool hasFilter;
    std::vector<void*> pendingValues;
    unsigned char* data;
};

namespace vesc {

// The operation of a buffer that holds a listing's results.
constexpr uint32_t kResultOperation = 0xFFFF0001;

// A buffer of size bytes (at most 1 MB), or an error code.
NWDSCCODE NewBuffer(size_t size, NWDSBuffer*& out);
void DeleteBuffer(NWDSBuffer* b);
// Empties the buffer for an operation.
void ResetBuffer(NWDSBuffer* b, uint32_t operation);

// Appends one result; false when it does not fit in what is left.
bool PutResult(NWDSBuffer* b, const std::string& name, const Object_Info_T& info);
// Reads the next result (name and info may be null), or ERR_BUFFER_EMPTY.
NWDSCCODE TakeResult(NWDSBuffer* b, char* name, Object_Info_T* info);

} // namespace vesc
