// Controls of the test directory client: a small in-memory directory with exact class mixes,
// batch sizes, vanishing entries and injected failures of chosen entry points.
#pragma once

#include <cstdint>

extern "C" {
// Empties the directory, forgets every setting and failure; contexts start at the top.
void FakeDirReset(void);
// Adds an entry by its typeless full name ("Sales.Acme"); parents must exist. Children list in
// the order they were added.
void FakeDirAdd(const char* fullName, const char* baseClass, int container);
// Removes an entry and everything below it.
void FakeDirRemove(const char* fullName);
// The name context new contexts start in (typeless; "[Root]" for the top).
void FakeDirSetNameContext(const char* name);
// Objects per result buffer.
void FakeDirSetBatchSize(int count);
// The nth call (1 = the next) of the entry point fails with code; every later one too when
// persistent is set.
void FakeDirFailCall(const char* entry, int nth, int code, int persistent);
// The filter tokens of the last NWDSPutFilter and the values of its AVAL tokens ("|"-joined).
int FakeDirFilterTokens(uint16_t* out, int max);
const char* FakeDirFilterValues(void);
// Contexts, buffers and filter cursors not yet freed.
int FakeDirLiveHandles(void);
// Number of calls of an entry point since the reset.
int FakeDirCalls(const char* entry);
}
