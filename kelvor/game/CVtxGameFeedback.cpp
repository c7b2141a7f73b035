// The game state's feedback texts in the message panel.
#include "game/CVtxGame.h"

// Least body: records the request; fetching the category's text and showing
// it in the world screen's message panel come with the feedback work.
void CVtxGame::DisplayFeedback(int16_t nCategory, int32_t nNumber)
{
    m_nLastFeedbackCategory = nCategory;
    m_nLastFeedbackNumber = nNumber;
    ++m_nFeedbackShown;
}
