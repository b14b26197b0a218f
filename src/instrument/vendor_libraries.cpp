/*
 * Gives the three vendor interfaces default routines that throw, and hands out the installed form
 * of each through LibraryLayer. The base classes answer that they are available, and the small
 * subclasses change only that answer, so a caller that asks first learns of a missing library
 * without an exception. A form installed through a Set function overrides the routines it
 * supports, and whichever it leaves out falls back to the throwing bodies here. Drivers should
 * therefore ask Available() before the first routine call.
 */
#include "instrument/vendor_libraries.h"

#include "base/errors.h"
#include "instrument/library_layer.h"

namespace tarvelin {

namespace {

// A routine the installed form lacks: the caller reports it as the fault it is.
[[noreturn]] void VendorLibrariesMissing(const char* library) {
    // For the SX50 name the text reads "The sx50_32.dll library is not available on this
    // computer". The function must leave by throwing on every path: it is declared noreturn, and
    // the routines below rely on that to end without a return value.
    throw RunTimeError(std::string("The ") + library + " library is not available on this computer");
}

// Overrides nothing but the answer, so a routine called on it in spite of that answer reaches the
// throwing base body.
class SX50NotAvailable final : public SX50Library {
public:
    bool Available() const override { return false; }
};
// Works as the SX50 form does, with errors that carry the Elionix library name.
class ElionixNotAvailable final : public ElionixLibrary {
public:
    bool Available() const override { return false; }
};
// The EDAX stage has its own form, so its absence is independent of the other two libraries.
class EdaxStageNotAvailable final : public EdaxStageLibrary {
public:
    bool Available() const override { return false; }
};

}  // namespace

// Throws instead of returning a number, because 0, -1 and lower values already have meanings as
// handle results.
std::int32_t SX50Library::SX_Initialize(const SX50InitRecord&, const std::string&, const std::string&) {
    VendorLibrariesMissing(kSX50LibraryName);
}
// Closing throws as well, so cleanup code should run it only when a handle was obtained. Called
// from a destructor, which is noexcept by default, the exception would end the program.
std::int32_t SX50Library::SX_Close(std::int32_t) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_GetError() { VendorLibrariesMissing(kSX50LibraryName); }
// A form that overrides the lock should override the unlock too; with only the first, the lock
// would be taken and its release would throw.
std::int32_t SX50Library::SX_Lock(std::int32_t) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_Unlock() { VendorLibrariesMissing(kSX50LibraryName); }
// Returning 0 here would look like an instrument that refused the command, so the absence is
// raised as an error instead.
std::int32_t SX50Library::SX_WriteSEM(std::int32_t, std::int32_t, const std::string&) {
    VendorLibrariesMissing(kSX50LibraryName);
}
std::int32_t SX50Library::SX_WriteWDS(std::int32_t, std::int32_t, const std::string&) {
    VendorLibrariesMissing(kSX50LibraryName);
}
// The exception comes before anything is written, so the buffer keeps what the caller had in it
// and no character count is returned.
std::int32_t SX50Library::SX_ReadSEM(std::int32_t, std::int32_t, char*) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_ReadWDS(std::int32_t, std::int32_t, char*) { VendorLibrariesMissing(kSX50LibraryName); }
// The load routines take a position but no handle, and the start routines a handle but no
// position. A form needs both halves for a move to work.
std::int32_t SX50Library::SX_LoadSpectroAbs(std::int16_t, double) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_LoadStageAbs(std::int16_t, double) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_StartSpectro(std::int32_t, std::int16_t) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_StartSpectroExt(std::int32_t, std::int16_t, std::int16_t) {
    VendorLibrariesMissing(kSX50LibraryName);
}
std::int32_t SX50Library::SX_StartStage(std::int32_t, std::int16_t) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_StopSpectro(std::int32_t, std::int16_t) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_StopStage(std::int32_t, std::int16_t) { VendorLibrariesMissing(kSX50LibraryName); }
// A status of 0 means finished, so a quiet return with a zeroed status would let a waiting caller
// believe the motion was over. The throw breaks the wait instead.
std::int32_t SX50Library::SX_ReadSpectroStatus(std::int32_t, std::int16_t, std::int16_t, std::int16_t&) {
    VendorLibrariesMissing(kSX50LibraryName);
}
std::int32_t SX50Library::SX_ReadStageStatus(std::int32_t, std::int16_t, std::int16_t, std::int16_t&) {
    VendorLibrariesMissing(kSX50LibraryName);
}
std::int32_t SX50Library::SX_ReadSpectroPos(std::int32_t, std::int16_t, double&) {
    VendorLibrariesMissing(kSX50LibraryName);
}
std::int32_t SX50Library::SX_ReadStagePos(std::int32_t, std::int16_t, double&) {
    VendorLibrariesMissing(kSX50LibraryName);
}
// The time and count limits are given here, while SX_StartTimer takes neither, so a form has to
// keep them between the two calls.
std::int32_t SX50Library::SX_LoadCounter(std::int32_t, std::int16_t, float, std::int32_t) {
    VendorLibrariesMissing(kSX50LibraryName);
}
std::int32_t SX50Library::SX_StartTimer(std::int32_t, std::int16_t) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_StopTimer(std::int32_t, std::int16_t) { VendorLibrariesMissing(kSX50LibraryName); }
// The output reference is left unchanged on the throw, as in the other reading routines, so it
// must not be used after catching the error.
std::int32_t SX50Library::SX_ReadTimer(std::int32_t, std::int16_t, float&) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_ReadCounter(std::int32_t, std::int16_t, std::int32_t&) {
    VendorLibrariesMissing(kSX50LibraryName);
}
std::int32_t SX50Library::SX_SetXtal(std::int32_t, std::int16_t, const std::string&) {
    VendorLibrariesMissing(kSX50LibraryName);
}
std::int32_t SX50Library::SX_SetPHA(std::int32_t, std::int16_t, const std::string&, std::int16_t, std::int16_t) {
    VendorLibrariesMissing(kSX50LibraryName);
}
std::int32_t SX50Library::SX_ReadPha(std::int32_t, std::int16_t, const std::string&, std::int16_t, std::int16_t&) {
    VendorLibrariesMissing(kSX50LibraryName);
}
std::int32_t SX50Library::SX_SetAccVol(std::int32_t, float) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_SetCurrent(std::int32_t, float) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_SetSize(std::int32_t, float) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_ReadCurrent(std::int32_t, float&) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_SetFaraday(std::int32_t, std::int16_t) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_StartPeak(std::int32_t, std::int16_t, std::int16_t) {
    VendorLibrariesMissing(kSX50LibraryName);
}
std::int32_t SX50Library::SX_StartAutoFocus(std::int32_t) { VendorLibrariesMissing(kSX50LibraryName); }
std::int32_t SX50Library::SX_ReadAutoFocusStatus(std::int32_t, std::int16_t&) {
    VendorLibrariesMissing(kSX50LibraryName);
}
std::int32_t SX50Library::SX_ShutMachineDown(std::int32_t) { VendorLibrariesMissing(kSX50LibraryName); }

// Negative results are this library's own errors; an exception keeps a missing routine apart from
// them.
std::int32_t ElionixLibrary::Winip() { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Winix() { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Winic() { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Wislit() { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Wvacuum() { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Wrowl(std::int32_t) { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Wssp(std::int32_t) { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Wccr(std::int32_t) { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Wccrs(std::int32_t&, std::int32_t&) { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Wslit(std::int32_t) { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Wslits(std::int32_t&, std::int32_t&) { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Whvof(std::int32_t) { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Wsph(std::int32_t, std::int32_t) { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Wshv(std::int32_t) { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Wsag(std::int32_t) { VendorLibrariesMissing(kElionixLibraryName); }
// This routine has no result to carry a failure, so the exception is the only sign a caller gets.
void ElionixLibrary::Wmsr_Start(float) { VendorLibrariesMissing(kElionixLibraryName); }
// A negative result means still counting, so returning one for a missing routine would keep a
// polling loop turning without end.
std::int32_t ElionixLibrary::Wmsr_Read(std::int32_t&) { VendorLibrariesMissing(kElionixLibraryName); }
std::int32_t ElionixLibrary::Wmma(float&) { VendorLibrariesMissing(kElionixLibraryName); }

// The library has its own code for "not available", 1, but this body throws rather than return it.
// Opening code has to ask Available() beforehand.
std::int32_t EdaxStageLibrary::OpenStage() { VendorLibrariesMissing(kEdaxStageLibraryName); }
std::int32_t EdaxStageLibrary::GetStgDef(EdaxStageDefinitionRecord&) { VendorLibrariesMissing(kEdaxStageLibraryName); }
std::int32_t EdaxStageLibrary::CloseStage() { VendorLibrariesMissing(kEdaxStageLibraryName); }
std::int32_t EdaxStageLibrary::MoveStageLoca(std::int32_t, EdaxStageLocationRecord&) {
    VendorLibrariesMissing(kEdaxStageLibraryName);
}
std::int32_t EdaxStageLibrary::ReadStageLoca(std::int32_t, EdaxStageLocationRecord&) {
    VendorLibrariesMissing(kEdaxStageLibraryName);
}
// Zeros in the record mean axes at rest, so the record is left alone rather than cleared.
std::int32_t EdaxStageLibrary::ReadStageError(std::int32_t, EdaxStageStatusRecord&) {
    VendorLibrariesMissing(kEdaxStageLibraryName);
}
std::int32_t EdaxStageLibrary::StopStage(std::int32_t) { VendorLibrariesMissing(kEdaxStageLibraryName); }
std::int32_t EdaxStageLibrary::ResetStage(std::int32_t) { VendorLibrariesMissing(kEdaxStageLibraryName); }

// Fetch the reference anew after a Set call: the previous form then belongs to that call's caller,
// and a reference kept from before dangles once it is destroyed.
SX50Library& SX50Lib() { return LibraryLayer<SX50Library, SX50NotAvailable>::Get(); }
ElionixLibrary& ElionixLib() { return LibraryLayer<ElionixLibrary, ElionixNotAvailable>::Get(); }
EdaxStageLibrary& EdaxStageLib() { return LibraryLayer<EdaxStageLibrary, EdaxStageNotAvailable>::Get(); }
// Ownership passes in, and that of the previous form passes out. Keep the returned pointer to
// reinstall it later; dropping it destroys that form.
std::unique_ptr<SX50Library> SetSX50Library(std::unique_ptr<SX50Library> library) {
    return LibraryLayer<SX50Library, SX50NotAvailable>::Install(std::move(library));
}
// The template arguments must match those in ElionixLib, since another pair would name a different
// LibraryLayer.
std::unique_ptr<ElionixLibrary> SetElionixLibrary(std::unique_ptr<ElionixLibrary> library) {
    return LibraryLayer<ElionixLibrary, ElionixNotAvailable>::Install(std::move(library));
}
std::unique_ptr<EdaxStageLibrary> SetEdaxStageLibrary(std::unique_ptr<EdaxStageLibrary> library) {
    return LibraryLayer<EdaxStageLibrary, EdaxStageNotAvailable>::Install(std::move(library));
}

}  // namespace tarvelin
