// YesNoQuestion: beeps and redraws the question panel until y or n.
#include "screen/yes_no_question.h"

#include "platform/services.h"
#include "platform/text.h"
#include "screen/colours.h"
#include "screen/dialog_panel.h"

namespace pix {

bool YesNoQuestion(Services& sys, const TextBoxLine& question) {
  std::string answer;
  while (answer != "y" && answer != "n") {
    sys.SetScreenMode(ScreenMode::Graphics);
    sys.SetColours(kYellow, kBlack);
    sys.Beep();
    DialogPanel(sys, kQuestionPanel, kRed);
    drawTextBoxes(sys, {question});
    answer = lowerCase(sys.WaitKey());
  }
  return answer == "y";
}

}  // namespace pix
