/* Export marks. Everything is built with hidden visibility, so a shared library exports only what
 * is marked. The platform's interface is every function declared in platform/win32.h and
 * platform/vesplat.h: both headers put their declarations between PLAT_API_BEGIN and PLAT_API_END.
 */
#ifndef VES_PLATFORM_EXPORT_H
#define VES_PLATFORM_EXPORT_H

#define PLAT_API_BEGIN _Pragma("GCC visibility push(default)")
#define PLAT_API_END _Pragma("GCC visibility pop")

#endif
