#pragma once
// Short printouts of the open run to the log: its header, and the matrix
// correction it uses.

namespace tarvelin {

// The run header: file, type, versions, user, title, description, date and
// time, nominal beam.
void TypeInfo();
// The correction method and its selections.
void TypeZAFSelections();

}  // namespace tarvelin
