#pragma once
// When the system ends the program nobody is left to answer a box: from
// then on every modal box gives way, those up now and any shown later. A
// message box answers as its default button would (what Enter presses, the
// safe choice where a question has one); any other dialog is cancelled.
// Each box's own loop thus ends and its caller unwinds.

namespace tarvelin {

void ModalBoxesGiveWay();
// Stops giving way (for the next program run within one process, as tests have).
void ModalBoxesAnswerAgain();

}  // namespace tarvelin
