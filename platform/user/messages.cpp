// The message queue: sent, posted, input, WM_PAINT and WM_TIMER in that order, and the loops on it.
#include "platform/user/window_state.h"

#include <algorithm>
#include <thread>

namespace plat::user {

// Hands out one message at a time from several sources, ranked as posted messages, a pending quit,
// input, painting and timers. PeekMessageA and GetMessageA both draw on TakeMessage, which routes
// raw input when it first reaches it and makes up quit, paint and timer messages on the spot.
// DispatchMessageA then calls the window's or timer's procedure, while SendMessageA goes straight
// to the window without queueing. They share the state in S(), and procedures and hooks may run
// the queue again in the middle of a call, so positions and references into it do not outlast one.
static bool HwndMatches(HWND filter, HWND h) {
    if (!filter) return true;
    // This special filter selects messages that belong to no window; a real window as filter also
    // admits its descendants.
    if (filter == reinterpret_cast<HWND>(-1)) return h == nullptr;
    if (h == filter) return true;
    Window* f = Find(filter);
    Window* w = Find(h);
    return f && w && IsDescendant(f, w);
}

static bool RangeMatches(UINT min, UINT max, UINT m) {
    if (min == 0 && max == 0) return true;
    return m >= min && m <= max;
}

// The signed difference survives a wrap of the clock. With due at 5, a now of 0xFFFFFFFB gives
// -10, not yet due, and a now of 15 gives 10, due. It holds while the two are less than 2^31 ms
// apart.
static bool Due(DWORD now, DWORD due) {
    return static_cast<int32_t>(now - due) >= 0;
}

void DropMessagesFor(HWND h) {
    State& st = S();
    st.posted.erase(std::remove_if(st.posted.begin(), st.posted.end(),
                                   [h](const MSG& m) { return m.hwnd == h; }),
                    st.posted.end());
    // Input that is not converted yet has no window, so it stays and is routed among the windows
    // that remain.
    st.input.erase(
        std::remove_if(st.input.begin(), st.input.end(),
                       [h](const QueuedInput& q) { return q.converted && q.msg.hwnd == h; }),
        st.input.end());
}

void KillTimersFor(HWND h) {
    auto& t = S().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [h](const Timer& x) { return x.hwnd == h; }),
            t.end());
}

void QueueInput(QueuedInput q) {
    State& st = S();
    // Like a real queue, only the latest of several waiting moves is kept.
    if (q.kind == InputKind::Mouse && q.raw == WM_MOUSEMOVE && !st.input.empty()) {
        // Only the very last entry may be replaced, so a move is never merged across a click or
        // key that came in between.
        QueuedInput& last = st.input.back();
        if (!last.converted && last.kind == InputKind::Mouse && last.raw == WM_MOUSEMOVE) {
            q.serial = last.serial;
            last = q;
            return;
        }
    }
    q.serial = st.nextInputSerial++;
    st.input.push_back(q);
}

// The input event with this serial, or -1 when something took it meanwhile.
static long IndexOfInput(uint64_t serial) {
    auto& in = S().input;
    for (size_t i = 0; i < in.size(); ++i)
        if (in[i].serial == serial) return static_cast<long>(i);
    return -1;
}

// Fills in the highest-ranked message that passes both filters, or returns false. Without remove,
// posted and input messages stay queued, the quit stays pending and a timer keeps its due time.
bool TakeMessage(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
    State& st = S();
    for (auto it = st.posted.begin(); it != st.posted.end(); ++it) {
        if (!HwndMatches(filter, it->hwnd) || !RangeMatches(min, max, it->message)) continue;
        *out = *it;
        if (remove) st.posted.erase(it);
        st.messageTime = out->time;
        return true;
    }
    // The quit disregards both filters, but lets matching posted messages go first.
    if (st.quitPending) {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(st.quitCode);
        out->time = Now();
        out->pt = st.mouse;
        if (remove) st.quitPending = false;
        return true;
    }
    for (size_t i = 0; i < st.input.size();) {
        if (!st.input[i].converted) {
            // Routing may send messages (hit tests, cursors) that run the queue themselves.
            QueuedInput q = st.input[i];
            bool taken = ConvertInput(q);
            // Nested calls may have taken entries before this one, or this one itself, so its
            // place is looked up by serial. If it is gone, the scan starts over.
            long at = IndexOfInput(q.serial);
            if (at < 0) {
                i = 0;
                continue;
            }
            i = static_cast<size_t>(at);
            if (!taken) {
                st.input.erase(st.input.begin() + at);
                continue;
            }
            q.converted = true;
            // Storing the converted form means each event is routed once, even when it is only
            // peeked at or passed over by a filter. Routing the same press twice would make it
            // look like a double click.
            st.input[i] = q;
        }
        const QueuedInput& q = st.input[i];
        if (!HwndMatches(filter, q.msg.hwnd) || !RangeMatches(min, max, q.msg.message)) {
            ++i;
            continue;
        }
        *out = q.msg;
        // Copied before the erase below, because q refers into the queue. GetKeyState reads this
        // copy.
        st.keys = q.keys;
        if (remove) st.input.erase(st.input.begin() + static_cast<long>(i));
        st.messageTime = out->time;
        return true;
    }
    if (RangeMatches(min, max, WM_PAINT)) {
        // Remove plays no part here: a paint message is made from the window's state and not
        // stored, so taking it does not use it up.
        if (Window* w = NextPaintWindow(filter)) {
            *out = MSG{};
            out->hwnd = w->handle;
            out->message = WM_PAINT;
            out->time = Now();
            out->pt = st.mouse;
            st.messageTime = out->time;
            return true;
        }
    }
    if (RangeMatches(min, max, WM_TIMER) && !st.timers.empty()) {
        DWORD now = Now();
        Timer* best = nullptr;
        for (Timer& t : st.timers) {
            if (!Due(now, t.due) || !HwndMatches(filter, t.hwnd)) continue;
            // The timer that has been due longest wins; on a tie the earlier one in the list
            // stays.
            if (!best || static_cast<int32_t>(t.due - best->due) < 0) best = &t;
        }
        if (best) {
            *out = MSG{};
            out->hwnd = best->hwnd;
            out->message = WM_TIMER;
            out->wParam = best->id;
            out->lParam = reinterpret_cast<LPARAM>(best->proc);
            out->time = now;
            out->pt = st.mouse;
            // Counted from now, so missed periods are not made up: with an interval of 10, a timer
            // due at 100 but taken at 135 is next due at 145.
            if (remove) best->due = now + best->interval;
            st.messageTime = now;
            return true;
        }
    }
    return false;
}

static void RunIdle() {
    State& st = S();
    // The hook may itself run the message loop, and the flag keeps it from being entered again
    // from there.
    if (!st.idle || st.inIdle) return;
    st.inIdle = true;
    st.idle(st.idleCtx);
    st.inIdle = false;
}

// Milliseconds until the next timer is due, PLAT_INFINITE without timers.
static DWORD NextTimerWait() {
    State& st = S();
    if (st.timers.empty()) return PLAT_INFINITE;
    DWORD now = Now();
    DWORD best = PLAT_INFINITE;
    for (const Timer& t : st.timers) {
        // An overdue timer must count as 0, since the unsigned difference would wrap to a huge
        // wait.
        DWORD wait = Due(now, t.due) ? 0 : t.due - now;
        best = std::min(best, wait);
    }
    return best;
}

} // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    return CallProc(w, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !Find(hwnd)) return FALSE;
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    m.pt = S().mouse;
    S().posted.push_back(m);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    S().quitPending = true;
    S().quitCode = exitCode;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FALSE;
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !Find(hwnd)) return FALSE;
    bool remove = removeFlags & PM_REMOVE;
    if (TakeMessage(msg, hwnd, filterMin, filterMax, remove)) return TRUE;
    // The hook may post messages or change windows, hence the second look.
    RunIdle();
    return TakeMessage(msg, hwnd, filterMin, filterMax, remove) ? TRUE : FALSE;
}

// Returns FALSE for WM_QUIT and -1 for a null pointer or an unknown window, so a loop that tests
// only for nonzero would go on after an error.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !Find(hwnd)) return -1;
    State& st = S();
    for (;;) {
        if (TakeMessage(msg, hwnd, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        if (st.waiter) {
            // A waiter replaces both the idle hook and the sleep. The queue is looked at again
            // each time it returns, and this path never gives up by itself.
            st.waiter(st.waiterCtx, NextTimerWait());
            continue;
        }
        RunIdle();
        if (TakeMessage(msg, hwnd, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        DWORD wait = NextTimerWait();
        if (wait == PLAT_INFINITE) break;
        if (wait > 0) {
            DWORD before = Now();
            // Slices of at most 20 ms bring the loop back to the idle hook while a distant timer
            // is pending.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<DWORD>(wait, 20)));
            if (Now() == before) break; // a stopped (manual) clock: the timer can never come due
        }
    }
    // Nothing can ever arrive: answer as if the program had been told to quit.
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->time = Now();
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    State& st = S();
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a procedure that a live timer really holds is called, never a posted pointer.
        for (const Timer& t : st.timers) {
            if (t.hwnd == msg->hwnd && t.id == msg->wParam &&
                reinterpret_cast<LPARAM>(t.proc) == msg->lParam) {
                // Copied first, because the procedure may set or kill timers and so invalidate t.
                // For the same reason the loop returns right after the call.
                TIMERPROC proc = t.proc;
                ++st.callDepth;
                proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
                // Flushing waits until the count is back at zero, so it does not happen while an
                // outer counted call is still running.
                if (--st.callDepth == 0) FlushGraveyard();
                return 0;
            }
        }
        return 0;
    }
    Window* w = Find(msg->hwnd);
    if (!w) return 0;
    if (msg->message == WM_PAINT) {
        long before = w->validations;
        HWND h = w->handle;
        LRESULT r = CallProc(w, WM_PAINT, msg->wParam, msg->lParam);
        // A handler that never validated would otherwise be asked again forever.
        if ((w = Find(h)) && w->validations == before) ValidateRect(h, nullptr);
        return r;
    }
    return CallProc(w, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageTime(void) {
    return S().messageTime;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    if (hwnd && !Find(hwnd)) return 0;
    State& st = S();
    // Shorter periods, zero included, are raised to 10 ms.
    UINT interval = std::max<UINT>(elapseMs, 10);
    if (!hwnd) {
        // Thread timers get an identifier of their own unless an existing one is named.
        bool exists = std::any_of(st.timers.begin(), st.timers.end(),
                                  [id](const Timer& t) { return !t.hwnd && t.id == id; });
        if (!exists || id == 0) id = st.nextTimerId++;
    }
    for (Timer& t : st.timers) {
        // Setting a timer that exists restarts it with the new interval and procedure instead of
        // adding a second one.
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = interval;
            t.proc = proc;
            t.due = Now() + interval;
            // A window timer with id 0 reports 1, because 0 would mean failure; it is still
            // stored, and killed, under id 0.
            return hwnd ? (id ? id : 1) : id;
        }
    }
    Timer t;
    t.hwnd = hwnd;
    t.id = id;
    t.interval = interval;
    t.proc = proc;
    t.due = Now() + interval;
    st.timers.push_back(t);
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& t = S().timers;
    auto it = std::find_if(t.begin(), t.end(),
                           [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
    if (it == t.end()) return FALSE;
    t.erase(it);
    return TRUE;
}

void PlatSetIdleHook(PlatIdleProc proc, void* ctx) {
    S().idle = proc;
    S().idleCtx = ctx;
}

void PlatSetWaiter(PlatWaitProc proc, void* ctx) {
    S().waiter = proc;
    S().waiterCtx = ctx;
}

} // extern "C"
