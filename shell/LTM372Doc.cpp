/*
 * Resets the document to an untitled one by clearing its title; always reports success.
 */
#include "shell/LTM372Doc.h"

bool CLTM372Doc::OnNewDocument() {
    m_title.clear();
    return true;
}
