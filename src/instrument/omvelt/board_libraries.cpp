#include "instrument/omvelt/board_libraries.h"

#include "base/errors.h"

namespace tarvelin {

namespace {

// The forms installed when the program starts. The opening procedures ask
// Available() first and refuse with their own message; a call that gets past
// them anyway is a program fault, raised as a run-time error for the caller
// to report, never a made-up reading.
[[noreturn]] void Missing(const char* library) {
    // Because this cannot return, the overrides below that have a result type need no return
    // statement.
    throw RunTimeError(std::string("The ") + library + " library is not available on this computer");
}

class CounterTimerNotAvailable final : public CounterTimerLibrary {
public:
    // The one call here that is answered without throwing, so it can be asked at any time.
    bool Available() const override { return false; }
    std::int32_t DCC20AX_Open(const std::string&, std::int16_t) override { Missing(kName); }
    std::int32_t DCC20AX_MasterReset(std::int32_t) override { Missing(kName); }
    std::int32_t DCC20AX_LoadStart(std::int32_t, std::int16_t, float) override { Missing(kName); }
    std::int32_t DCC20AX_Status(std::int32_t, std::int16_t) override { Missing(kName); }
    float DCC20AX_ReadElapsedTime(std::int32_t, std::int16_t) override { Missing(kName); }
    std::int32_t DCC20AX_ReadCount(std::int32_t, std::int16_t) override { Missing(kName); }
    void DCC20AX_StopCounter(std::int32_t, std::int16_t) override { Missing(kName); }
    // Closing throws as well, so cleanup code should call it only after a successful open. In a
    // destructor, which is noexcept by default, the throw would end the program.
    std::int32_t DCC20AX_Close(std::int32_t) override { Missing(kName); }

private:
    // Completes the sentence in Missing: "The DCC20 counter-timer library is not available on this
    // computer".
    static constexpr const char* kName = "DCC20 counter-timer";
};

class PHABoardsNotAvailable final : public PHABoardLibrary {
public:
    bool Available() const override { return false; }
    std::int32_t PHA_Open(const std::string&, std::int16_t, std::int16_t) override { Missing(kName); }
    std::int32_t PHA_Output(std::int32_t, std::int16_t, float, float, float, float) override { Missing(kName); }
    std::int32_t PHA_Close(std::int32_t) override { Missing(kName); }

private:
    static constexpr const char* kName = "PHA board";
};

class MotionControlNotAvailable final : public MotionControlLibrary {
public:
    bool Available() const override { return false; }
    std::int16_t MCOpen(std::int16_t, std::int16_t, const std::string&) override { Missing(kName); }
    std::uint32_t MCGetVersion(std::int16_t) override { Missing(kName); }
    // Here and in the other calls that fill a reference, the throw comes before anything is
    // written, so the caller's variable keeps its old value.
    void MCGetConfiguration(std::int16_t, DCXConfiguration&) override { Missing(kName); }
    // Throws too, so it cannot be used to find out why another call failed.
    std::int32_t MCGetError(std::int16_t) override { Missing(kName); }
    std::int16_t MCGetFilterConfig(std::int16_t, std::int16_t, DCXFilterConfig&) override { Missing(kName); }
    std::int16_t MCSetFilterConfig(std::int16_t, std::int16_t, const DCXFilterConfig&) override { Missing(kName); }
    std::int16_t MCGetMotionConfig(std::int16_t, std::int16_t, DCXMotionConfig&) override { Missing(kName); }
    std::int16_t MCSetMotionConfig(std::int16_t, std::int16_t, const DCXMotionConfig&) override { Missing(kName); }
    void MCEnableAxis(std::int16_t, std::int16_t, bool) override { Missing(kName); }
    std::int16_t MCConfigureDigitalIO(std::int16_t, std::int16_t, std::int16_t) override { Missing(kName); }
    void MCEnableDigitalIO(std::int16_t, std::int16_t, bool) override { Missing(kName); }
    std::int16_t MCGetDigitalIO(std::int16_t, std::int16_t) override { Missing(kName); }
    void MCSetPosition(std::int16_t, std::int16_t, double) override { Missing(kName); }
    void MCWait(std::int16_t, double) override { Missing(kName); }
    void MCClose(std::int16_t) override { Missing(kName); }
    std::uint32_t MCGetStatus(std::int16_t, std::int16_t) override { Missing(kName); }
    void MCMoveRelative(std::int16_t, std::int16_t, double) override { Missing(kName); }
    void MCGetPositionEx(std::int16_t, std::int16_t, double&) override { Missing(kName); }
    void MCGetTargetEx(std::int16_t, std::int16_t, double&) override { Missing(kName); }
    void MCGetOptimalEx(std::int16_t, std::int16_t, double&) override { Missing(kName); }
    void MCStop(std::int16_t, std::int16_t) override { Missing(kName); }
    void MCSetOperatingMode(std::int16_t, std::int16_t, std::int16_t, std::int16_t) override { Missing(kName); }
    std::int16_t MCGetOperatingMode(std::int16_t, std::int16_t) override { Missing(kName); }
    void MCDirection(std::int16_t, std::int16_t, std::int16_t) override { Missing(kName); }
    void MCSetVelocity(std::int16_t, std::int16_t, double) override { Missing(kName); }
    void MCGo(std::int16_t, std::int16_t) override { Missing(kName); }
    void MCGetVelocityEx(std::int16_t, std::int16_t, double&) override { Missing(kName); }

private:
    static constexpr const char* kName = "DCX motion-control";
};

// Owns one library. The pointer starts filled and Swap replaces a null, so the accessors can
// dereference it without a test.
template <class Library, class NotAvailable>
struct Slot {
    std::unique_ptr<Library> library = std::make_unique<NotAvailable>();
    std::unique_ptr<Library> Swap(std::unique_ptr<Library> next) {
        // Done before the swap: if this allocation throws, the installed library stays in place.
        if (!next) next = std::make_unique<NotAvailable>();
        std::swap(library, next);
        // After the swap this holds the previous library; a caller that ignores the result
        // destroys it here.
        return next;
    }
};

// The local static is built on first use, so the slot is ready even when another file's static
// initialiser asks for it.
Slot<CounterTimerLibrary, CounterTimerNotAvailable>& CounterSlot() {
    static Slot<CounterTimerLibrary, CounterTimerNotAvailable> slot;
    return slot;
}
Slot<PHABoardLibrary, PHABoardsNotAvailable>& PHASlot() {
    static Slot<PHABoardLibrary, PHABoardsNotAvailable> slot;
    return slot;
}
Slot<MotionControlLibrary, MotionControlNotAvailable>& MotionSlot() {
    static Slot<MotionControlLibrary, MotionControlNotAvailable> slot;
    return slot;
}

}  // namespace

// Fetch this afresh rather than keeping it: after a swap, a kept reference still names the
// previous object and dangles once that is destroyed.
CounterTimerLibrary& CounterTimerLib() { return *CounterSlot().library; }
PHABoardLibrary& PHABoardLib() { return *PHASlot().library; }
MotionControlLibrary& MotionControlLib() { return *MotionSlot().library; }

// Installing A first returns the built-in form; passing nullptr next returns A and installs a new
// built-in form.
std::unique_ptr<CounterTimerLibrary> SetCounterTimerLibrary(std::unique_ptr<CounterTimerLibrary> library) {
    return CounterSlot().Swap(std::move(library));
}
std::unique_ptr<PHABoardLibrary> SetPHABoardLibrary(std::unique_ptr<PHABoardLibrary> library) {
    return PHASlot().Swap(std::move(library));
}
// The swap closes nothing, so handles opened through the previous library should be closed before
// it is replaced.
std::unique_ptr<MotionControlLibrary> SetMotionControlLibrary(std::unique_ptr<MotionControlLibrary> library) {
    return MotionSlot().Swap(std::move(library));
}

}  // namespace tarvelin
