/*
 * Translates a fixed set of English phrases into the user's language. languageIndex picks a column
 * from the preferred languages, and localized finds the row by its English text and returns the
 * word in that column. Nothing is cached: each call asks for the preferred languages again. Text
 * or languages outside the table fall back to English, so a caller always has something to show.
 */
#include "ui/SystemText.h"

#include "core/Locale.h"

#include <iterator>

namespace ui {

namespace {

// The position here is the column in each Entry. English must stay first, since column 0 is both
// the lookup key and the fallback. A new language needs a word in each row too: a row left short
// still compiles, its last view is empty, and localized would return empty text for it.
constexpr std::string_view kLanguages[] = {"en", "de", "es", "it", "fr"};

// One phrase in all languages. Rows are found by their English word, so that must be unique, as
// the first match wins; translations may repeat, such as "Annulla" for both Cancel and Undo. Where
// the English has %@, each translation needs it as well, because the text is returned with the
// placeholder still in it.
struct Entry {
    std::string_view words[std::size(kLanguages)];
};

// English first, then in the order of kLanguages. The platform's own words only: the
// application brings its texts in its strings tables.
constexpr Entry kEntries[] = {
    // Bar buttons of the system.
    {{"Done", "Fertig", "OK", "Fine", "OK"}},
    {{"Cancel", "Abbrechen", "Cancelar", "Annulla", "Annuler"}},
    {{"Edit", "Bearbeiten", "Editar", "Modifica", "Modifier"}},
    {{"Save", "Sichern", "Guardar", "Salva", "Enregistrer"}},
    {{"Undo", "Widerrufen", "Deshacer", "Annulla", "Annuler"}},
    {{"Redo", "Wiederholen", "Rehacer", "Ripeti", "Rétablir"}},
    {{"OK", "OK", "OK", "OK", "OK"}},
    // The date picker's wheels.
    {{"Today", "Heute", "Hoy", "Oggi", "Aujourd'hui"}},
    {{"hour", "Stunde", "hora", "ora", "heure"}},
    {{"hours", "Stunden", "horas", "ore", "heures"}},
    {{"min", "Min.", "min", "min", "min"}},
    // The compose sheets.
    {{"Post", "Senden", "Publicar", "Pubblica", "Publier"}},
    {{"No account is set up for %@.", "Für %@ ist kein Konto eingerichtet.",
      "No hay ninguna cuenta de %@ configurada.", "Nessun account di %@ configurato.",
      "Aucun compte %@ n'est configuré."}},
    {{"The post could not be sent.", "Der Beitrag konnte nicht gesendet werden.",
      "No se ha podido enviar la publicación.", "Impossibile inviare il post.",
      "La publication n'a pas pu être envoyée."}},
    // The social network's login page.
    {{"Log In", "Anmelden", "Iniciar sesión", "Accedi", "Connexion"}},
    // The mail composer.
    {{"New Message", "Neue E-Mail", "Mensaje nuevo", "Nuovo messaggio", "Nouveau message"}},
    {{"To:", "An:", "Para:", "A:", "À :"}},
    {{"Subject:", "Betreff:", "Asunto:", "Oggetto:", "Objet :"}},
    {{"Send", "Senden", "Enviar", "Invia", "Envoyer"}},
    {{"Cannot Send Mail", "E-Mail kann nicht gesendet werden", "No se puede enviar el correo",
      "Impossibile inviare l'e-mail", "Impossible d'envoyer l'e-mail"}},
    {{"The mail server's address is not usable.", "Die Adresse des Mail-Servers ist nicht verwendbar.",
      "La dirección del servidor de correo no se puede usar.",
      "L'indirizzo del server di posta non è utilizzabile.",
      "L'adresse du serveur de messagerie n'est pas utilisable."}},
    {{"The mail could not be sent.", "Die E-Mail konnte nicht gesendet werden.",
      "No se ha podido enviar el correo.", "Impossibile inviare l'e-mail.",
      "L'e-mail n'a pas pu être envoyé."}},
    {{"The mail could not be sent: %@", "Die E-Mail konnte nicht gesendet werden: %@",
      "No se ha podido enviar el correo: %@", "Impossibile inviare l'e-mail: %@",
      "L'e-mail n'a pas pu être envoyé : %@"}},
    {{"The mail has no recipient.", "Die E-Mail hat keinen Empfänger.", "El correo no tiene destinatario.",
      "L'e-mail non ha destinatari.", "L'e-mail n'a pas de destinataire."}},
    {{"The mail could not be saved.", "Die E-Mail konnte nicht gesichert werden.",
      "No se ha podido guardar el correo.", "Impossibile salvare l'e-mail.",
      "L'e-mail n'a pas pu être enregistré."}},
    {{"No mail account is set up.", "Es ist kein E-Mail-Konto eingerichtet.",
      "No hay ninguna cuenta de correo configurada.", "Nessun account e-mail configurato.",
      "Aucun compte de messagerie n'est configuré."}},
    {{"The mail server does not offer a secure connection (STARTTLS), so the mail was not sent.",
      "Der Mail-Server bietet keine sichere Verbindung (STARTTLS), daher wurde die E-Mail nicht gesendet.",
      "El servidor de correo no ofrece una conexión segura (STARTTLS), por lo que el correo no se ha "
      "enviado.",
      "Il server di posta non offre una connessione sicura (STARTTLS), quindi l'e-mail non è stata inviata.",
      "Le serveur de messagerie n'offre pas de connexion sécurisée (STARTTLS) ; l'e-mail n'a donc pas été "
      "envoyé."}},
    {{"It was kept in the outbox.", "Sie wurde im Postausgang aufbewahrt.",
      "Se ha guardado en la bandeja de salida.", "È stata conservata nella posta in uscita.",
      "Il a été conservé dans la boîte d'envoi."}},
    // The photo picker.
    {{"Photos", "Fotos", "Fotos", "Foto", "Photos"}},
    {{"Camera", "Kamera", "Cámara", "Fotocamera", "Appareil photo"}},
    {{"No Pictures", "Keine Bilder", "No hay imágenes", "Nessuna immagine", "Aucune image"}},
    {{"Pictures (JPEG or PNG) in this folder appear here:",
      "Bilder (JPEG oder PNG) in diesem Ordner erscheinen hier:",
      "Las imágenes (JPEG o PNG) de esta carpeta aparecen aquí:",
      "Le immagini (JPEG o PNG) in questa cartella compaiono qui:",
      "Les images (JPEG ou PNG) de ce dossier apparaissent ici :"}},
};

// The outer loop runs over the user's list, so the user's order decides and not that of
// kLanguages. With "pt-BR", "fr-CA", "de" the first finds no column, and the second gives 4,
// French, before German is tried.
size_t languageIndex() {
    for (const std::string& preferred : core::Locale::preferredLanguages()) {
        // Cuts region and script: "de_AT" and "de-CH" both become "de". Without a separator the
        // search gives npos and the whole string is kept. The comparison below is case-sensitive.
        const std::string code = preferred.substr(0, preferred.find_first_of("-_"));
        for (size_t i = 0; i < std::size(kLanguages); ++i)
            if (code == kLanguages[i]) return i;
    }
    // An empty list, or one without a supported language, means English.
    return 0;
}

} // namespace

// Names the language in use, not the user's first choice: a user with Portuguese alone gets "en".
// The view points at a literal and stays valid for the whole run.
std::string_view SystemText::language() {
    return kLanguages[languageIndex()];
}

// The text must equal the key exactly, including case and punctuation. With French in front,
// "Save" gives column 4, "Enregistrer", while "save" comes back as it is.
std::string SystemText::localized(std::string_view english) {
    const size_t index = languageIndex();
    for (const Entry& entry : kEntries)
        if (entry.words[0] == english) return std::string(entry.words[index]);
    // An unknown phrase is returned unchanged, so a missing row shows up as untranslated text and
    // not as an error.
    return std::string(english);
}

} // namespace ui
