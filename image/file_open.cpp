/*
 * Opens a file under a name completed with a default extension, and turns a failure code into a
 * French report. OpenWithDefaultExtension writes the completed name back and returns the code;
 * passing both to CheckFileResult makes the report show the name that was really tried.
 */
#include "image/file_open.h"

#include <array>

#include "console/reports.h"

namespace {

constexpr std::size_t kExtensionWidth = 4;
constexpr std::size_t kContextWidth = 63;
constexpr std::size_t kNameWidth = 68;

struct ErrorText {
  uint8_t code;
  const char* utf8;
};

constexpr std::array<ErrorText, 14> kErrorTexts{{
    {0, "Aucune erreur !"},
    {2, "Fichier introuvable"},
    {3, "Chemin ou partie du chemin introuvable"},
    {5, "Accès refusé (protection contre écriture, par exemple)"},
    {8, "Mémoire insuffisante (pour charger le fichier en mémoire)"},
    {15, "L'unité de disque indiquée est incorrecte"},
    {16, "Suppression du répertoire courant interdite"},
    {18, "Plus de fichier (Recherche terminée)"},
    {100, "Lecture dans un fichier hors de ses limites"},
    {150, "Fichier déjà ouvert (par une application Windows ?)"},
    {152, "Unité de disque non prête ou occupée (aucun CD-Rom dans le lecteur?)"},
    {160, "Erreur d'écriture (support physique endomagé)"},
    {161, "Erreur de lecture (support physique endomagé)"},
    {162, "Lecteur (de disquette) occupé ou inaccessible"},
}};

}  // namespace

// Only the backslash separates folders: a dot in a folder's name does not count, and a drive
// prefix belongs to the file part.
void AddDefaultExtension(Text& name, const Text& extension) {
  const Text ext = Cut(extension, kExtensionWidth);
  name = Cut(name);
  const std::size_t lastBackslash = name.rfind('\\');
  // For A.B\PIC the backslash is at 3, so the search starts at 4, finds no dot, and "pcx" is added
  // as ".pcx". A name ending in a dot already counts as having an extension.
  const std::size_t filePart = lastBackslash == Text::npos ? 0 : lastBackslash + 1;
  if (name.find('.', filePart) != Text::npos) return;
  name = Cut(name + (ext.find('.') != Text::npos ? ext : "." + ext));
}

uint8_t OpenWithDefaultExtension(DosFile& file, uint8_t mode, Text& name, const Text& extension) {
  AddDefaultExtension(name, extension);
  SetFileMode(mode);
  const bool checks = IoChecks();
  SetIoChecks(false);  // a failed open comes back as a code, never as the runtime's stop
  OpenFile(file, name, 1);
  // Puts back the caller's setting rather than switching checks on, so a caller that runs with
  // them off keeps them off.
  SetIoChecks(checks);
  return static_cast<uint8_t>(IoResult());
}

void CheckFileResult(uint8_t code, const Text& context, const Text& name) {
  if (code == 0) return;
  // Set before the report, which ends the program and does not come back here.
  ErrorExitCode = code;
  ReportFatalDetail(Cut(context, kContextWidth), DosErrorText(code),
                    Cp437("fichier:'") + Cut(name, kNameWidth) + "'");
}

Text DosErrorText(uint8_t code) {
  // The texts are converted only when looked up. A code with no row still shows its number: 4
  // gives "Erreur inconnue (=4)".
  for (const ErrorText& row : kErrorTexts) {
    if (row.code == code) return Cp437(row.utf8);
  }
  return Cp437("Erreur inconnue (=") + DecimalText(code) + ")";
}
