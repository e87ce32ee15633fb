/* The client's export marks; everything else is built with hidden visibility.
 * VESC_API: the shared client library's entry points (service.h), the one copy of the client
 * state behind the three modules; besides what the modules call, it exports two hooks that the
 * tests and benchmarks reach into that same copy with (Vesc_LdapRequestCount,
 * Vesc_DropCachedDirectories).
 * MODULE_EXPORT: a module's entry points, the functions the library loads by name. */
#ifndef VES_CLIENT_EXPORT_H
#define VES_CLIENT_EXPORT_H

#define VESC_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif

#endif
