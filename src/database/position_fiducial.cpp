#include "database/position_fiducial.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/text.h"
#include "database/engine.h"

namespace tarvelin {

void PositionFiducial(std::int16_t mode, std::int16_t setNumber, std::string& description, FiducialPoints& points) {
    static constexpr std::string_view title = "PositionFiducial";
    // Only reading a set is done here; saving sets comes with the position windows.
    if (mode != 1) RunTimeGuard(title, [] { ThrowRunTimeError(kInvalidCall); });
    if (Files.PositionDatabaseFile.empty()) Fail(title, "Position data file name is blank");
    if (setNumber <= 0) Fail(title, "Bad fiducial set number");
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = Database::Open(Files.PositionDatabaseFile, ProgramData.PositionDatabaseExclusive, true);
        Recordset rs = db.Select("SELECT Fiducial.* from Fiducial WHERE Fiducial.FidSetNumber = ?", {setNumber});
        if (rs.Eof()) Fail(title, "No fiducial data found for fiducial set number " + Str(setNumber));
        description = rs.Text("FidDescription");
        for (; !rs.Eof(); rs.MoveNext()) {
            const int point = rs.Integer("FidPointNumber");
            if (point < 1 || point > MAXFIDPOINTS) Fail(title, "Bad fiducial point number in table");
            points[point][1] = rs.Single("FidXPosition");
            points[point][2] = rs.Single("FidYPosition");
            points[point][3] = rs.Single("FidZPosition");
            points[point][4] = rs.Single("FidWPosition");
        }
    });
}

}  // namespace tarvelin
