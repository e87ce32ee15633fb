/* A host built against an installed copy: loads the library, starts a browser on the installed
 * sample directory, and checks what it lists. */
#include <platform/win32.h>
#include <vesdir32.h>
#include <stdio.h>
#include <string.h>

static LRESULT parent_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int main(void) {
    HMODULE lib = LoadLibraryA(VESDIR32_MODULE);
    if (!lib) return fprintf(stderr, "library not found\n"), 1;
    PFN_LibCompletedNDSInit ready =
        (PFN_LibCompletedNDSInit)(void*)GetProcAddress(lib, "LibCompletedNDSInit");
    /* Asked before any window is made; the comma expression prints the reason and then yields 1 as
       the exit code. */
    if (!ready || !ready()) return fprintf(stderr, "client not ready\n"), 1;
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = parent_proc;
    wc.lpszClassName = "HostFrame";
    wc.hInstance = GetModuleHandleA(NULL);
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, "HostFrame", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, NULL,
                                 NULL, wc.hInstance, NULL);
    HWND browser = CreateWindowExA(0, VESDIR32_BROWSER_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 400,
                                   300, frame, (HMENU)100, wc.hInstance, NULL);
    BrowseStart start = {NULL, NULL};
    SendMessageA(browser, AMT_START, 0, (LPARAM)&start);
    MSG m;
    /* Takes what is already queued and ends when the queue is empty, so the program never waits
       for input. */
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
        /* A failed start arrives as a WM_CLOSE for the browser with the error in lParam; it has to
           be caught before it is dispatched. */
        if (m.hwnd == browser && m.message == WM_CLOSE)
            return fprintf(stderr, "start failed: %lx\n", (long)m.lParam), 1;
        DispatchMessageA(&m);
    }
    char name[258];
    LRESULT first = SendMessageA(browser, AMT_GETFIRSTSELECTED, 0, 0);
    /* The order of the tests matters: a negative index means no selection and must not be passed
       on as a line number. */
    if (first < 0 || SendMessageA(browser, AMT_GETLINENAME, (WPARAM)first, (LPARAM)name) < 0)
        return fprintf(stderr, "nothing selected\n"), 1;
    printf("%s\n", name);
    /* Destroying the frame takes the browser child with it, which must happen while the library
       that holds its window procedure is still loaded. */
    DestroyWindow(frame);
    FreeLibrary(lib);
    return strcmp(name, "Sales.Acme") == 0 ? 0 : 1;
}
