/*
 * Fills four text widgets with fixed strings at start, skipping any unset reference.
 */
#include "frontend/platformManager.h"

void platformManager::start() {
    if (using_text) using_text->text = kUsingText;
    if (descr_text) descr_text->text = kDescrText;
    if (error1_text) error1_text->text = kError1Text;
    if (error2_text) error2_text->text = kError2Text;
}
