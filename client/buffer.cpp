/*
 * Keeps packed records in one fixed block of memory. A new or reset buffer is filled by appending
 * at used and emptied from the front at readPos, while count and read track how many records went
 * in and came out. The block never grows, so a writer must stop when a record is refused.
 */
#include "client/buffer.h"

#include <cstring>
#include <new>

namespace vesc {
namespace {

constexpr uint32_t kBufferMagic = 0x4e574246;
constexpr size_t kMaxBuffer = 1 << 20;

} // namespace

NWDSCCODE NewBuffer(size_t size, NWDSBuffer*& out) {
    out = nullptr;
    if (size == 0) return ERR_BUFFER_ZERO_LENGTH;
    if (size > kMaxBuffer) return ERR_NOT_ENOUGH_MEMORY;
    auto* b = new (std::nothrow) NWDSBuffer{};
    if (!b) return ERR_NOT_ENOUGH_MEMORY;
    b->data = new (std::nothrow) unsigned char[size];
    if (!b->data) {
        delete b;
        return ERR_NOT_ENOUGH_MEMORY;
    }
    b->magic = kBufferMagic;
    b->size = size;
    out = b;
    return 0;
}

void DeleteBuffer(NWDSBuffer* b) {
    delete[] b->data;
    delete b;
}

void ResetBuffer(NWDSBuffer* b, uint32_t operation) {
    b->operation = operation;
    b->used = b->readPos = 0;
    b->count = b->read = 0;
    b->hasFilter = false;
}

bool PutResult(NWDSBuffer* b, const std::string& name, const Object_Info_T& info) {
    // A 5-letter name takes 2 + 5 + 1 bytes plus the info.
    size_t need = 2 + name.size() + 1 + sizeof info;
    if (b->used + need > b->size) return false;
    unsigned char* p = b->data + b->used;
    uint16_t len = static_cast<uint16_t>(name.size());
    memcpy(p, &len, 2);
    memcpy(p + 2, name.c_str(), name.size() + 1);
    memcpy(p + 3 + name.size(), &info, sizeof info);
    b->used += need;
    b->count++;
    return true;
}

// The caller's name must have room for the stored length plus its zero byte. Records are
// unaligned, hence memcpy.
NWDSCCODE TakeResult(NWDSBuffer* b, char* name, Object_Info_T* info) {
    if (b->read >= b->count || b->readPos + 3 > b->used) return ERR_BUFFER_EMPTY;
    const unsigned char* p = b->data + b->readPos;
    uint16_t len;
    memcpy(&len, p, 2);
    if (name) memcpy(name, p + 2, len + 1u);
    if (info) memcpy(info, p + 3 + len, sizeof *info);
    b->readPos += 3 + len + sizeof(Object_Info_T);
    b->read++;
    return 0;
}

} // namespace vesc
