#pragma once
// Qt's own texts (the buttons and labels of the file and print dialogs, the standard buttons of
// Qt's boxes) in the interface language, from the translations the distribution ships with Qt
// (Debian: qt6-translations-l10n, in Qt's translations folder).
namespace platform {

// Chinese: installs Qt's Simplified Chinese texts; English: removes them (Qt's texts are
// English). Dialogs made afterwards take the language; those open keep theirs. Returns false
// when Chinese was asked for and the translations are not installed (the texts stay English).
bool useQtTranslations(bool chinese);

}  // namespace platform
