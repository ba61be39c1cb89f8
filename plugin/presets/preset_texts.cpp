/*
 * Holds one text table per language and picks the table for the user's language. Entries have no
 * keys: a text is known only by its position, so all five tables must keep the same order and
 * change together. texts() settles the language and presetTextsFor picks the table; withName then
 * puts a preset name into an entry that carries "%s".
 */
#include "plugin/presets/preset_texts.h"

#include "plugin/view/platform_view.h"

namespace orvane::plugin {
namespace {

// Also the fallback table. An entry missing from the end of a table still compiles and leaves a
// null pointer there.
const PresetTexts kEnglish = {
    "My presets",
    "Save Preset\u2026",
    "Save Preset",
    "Name of the new preset:",
    "Cancel",
    "Replace \u201c%s\u201d?",
    "A preset with this name already exists.",
    "Replace",
    "Delete \u201c%s\u201d",
    "Delete the preset \u201c%s\u201d?",
    "Show Presets Folder",
    "No presets yet",
    "The preset could not be saved",
};

const PresetTexts kItalian = {
    "I miei preset",
    "Salva preset\u2026",
    "Salva preset",
    "Nome del nuovo preset:",
    "Annulla",
    "Sostituire \u201c%s\u201d?",
    "Esiste gi\u00e0 un preset con questo nome.",
    "Sostituisci",
    "Elimina \u201c%s\u201d",
    "Eliminare il preset \u201c%s\u201d?",
    "Mostra cartella preset",
    "Ancora nessun preset",
    "Impossibile salvare il preset",
};

const PresetTexts kFrench = {
    "Mes presets",
    "Enregistrer le preset\u2026",
    "Enregistrer le preset",
    "Nom du nouveau preset :",
    "Annuler",
    "Remplacer \u00ab %s \u00bb ?",
    "Un preset portant ce nom existe d\u00e9j\u00e0.",
    "Remplacer",
    "Supprimer \u00ab %s \u00bb",
    "Supprimer le preset \u00ab %s \u00bb ?",
    "Afficher le dossier des presets",
    "Aucun preset pour l\u2019instant",
    "Impossible d\u2019enregistrer le preset",
};

// Here the name often comes first, which is why texts carry a marker instead of having the name
// appended.
const PresetTexts kGerman = {
    "Meine Presets",
    "Preset sichern \u2026",
    "Preset sichern",
    "Name des neuen Presets:",
    "Abbrechen",
    "\u201e%s\u201c ersetzen?",
    "Ein Preset mit diesem Namen existiert bereits.",
    "Ersetzen",
    "\u201e%s\u201c l\u00f6schen",
    "Preset \u201e%s\u201c l\u00f6schen?",
    "Preset-Ordner zeigen",
    "Noch keine Presets",
    "Das Preset konnte nicht gesichert werden",
};

const PresetTexts kSpanish = {
    "Mis presets",
    "Guardar preset\u2026",
    "Guardar preset",
    "Nombre del nuevo preset:",
    "Cancelar",
    "\u00bfReemplazar \u201c%s\u201d?",
    "Ya existe un preset con este nombre.",
    "Reemplazar",
    "Eliminar \u201c%s\u201d",
    "\u00bfEliminar el preset \u201c%s\u201d?",
    "Mostrar carpeta de presets",
    "A\u00fan no hay presets",
    "No se pudo guardar el preset",
};

}  // namespace

// Codes are compared whole, so "IT" or "it-IT" gets English.
const PresetTexts& presetTextsFor(const std::string& language) {
    if (language == "it") return kItalian;
    if (language == "fr") return kFrench;
    if (language == "de") return kGerman;
    if (language == "es") return kSpanish;
    return kEnglish;
}

const PresetTexts& texts() {
    // Set on the first call and kept, so a later language change shows only in a new process.
    static const std::string lang = gui::PlatformView::language();
    return presetTextsFor(lang);
}

std::string withName(const std::string& format, const std::string& name) {
    std::string out = format;
    const size_t at = out.find("%s");
    // Replaces once, without rescanning: a preset called "50%s" appears exactly so. A format
    // without the marker is returned unchanged.
    if (at != std::string::npos) out.replace(at, 2, name);
    return out;
}

}  // namespace orvane::plugin
