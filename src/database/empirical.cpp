#include "database/empirical.h"

#include "base/empirical_values.h"
#include "base/errors.h"

namespace tarvelin {

void EmpLoadMACAPF(std::int16_t kind, std::int16_t emitter, std::int16_t xray, std::int16_t absorber, float& value,
                   std::string& comment) {
    RunTimeGuard("EmpLoadMACAPF", [&] {
        const bool mac = kind == EmpKind::MAC;
        const auto& v = EmpValues;
        value = mac ? 0.0f : 1.0f;
        for (int i = 1; i <= MAXEMP; ++i) {
            const bool same = mac ? v.EmpMACEmitters[i] == emitter && v.EmpMACXrays[i] == xray &&
                                        v.EmpMACAbsorbers[i] == absorber
                                  : v.EmpAPFEmitters[i] == emitter && v.EmpAPFXrays[i] == xray &&
                                        v.EmpAPFAbsorbers[i] == absorber;
            if (!same) continue;
            value = mac ? v.EmpMACValues[i] : v.EmpAPFValues[i];
            comment = mac ? v.EmpMACStrings[i] : v.EmpAPFStrings[i];
        }
    });
}

}  // namespace tarvelin
