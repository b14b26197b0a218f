#pragma once
// Short printouts of the open run to the log: its header, and the matrix
// correction it uses.

namespace tarvelin {

// The run header: file, type, versions, user, description, the present date
// and time, nominal beam.
void TypeInfo();
// The correction method, the mass absorption coefficients and, for a ZAF or
// phi-rho-z correction, its selections.
void TypeZAFSelections();

}  // namespace tarvelin
