"""English texts of the system popups, by the string id their code reads.
Every shipped locale carries these until it has its own translation.

POPUP_SWITCHER: ids read through the system application's own language (the
switcher bundle). POPUP_SYSTEM: ids read through the system strings (the Call
popup's texts). A popup's text split into pieces around a number keeps the
spaces on the pieces.
"""

POPUP_SWITCHER = [
    # Goals and the AZM nudge
    (0x07E78429, "Get in the zone"), (0x1BE78829, "Keep it up"), (0x11E78629, "Almost there"),
    (0x2BBDD48E, ""), (0x20A2D085, " of "), (0x0A328B57, " zone minutes"), (0x29BC0CC0, "1"),
    (0x2BB4D48D, ""), (0x21B88501, " of "), (0x21B98502, " zone minutes, "), (0x01328A57, " to go"),
    # Goal celebration units
    (0x08DD2952, "steps"), (0x384F8B14, "calories"), (0x3AAF2EB4, "floors"), (0x1A0C323C, "active minutes"),
    (0x241ED247, "kilometer"), (0x193E7FDD, "mile"), (0x04B76DD6, "kilometers"), (0x0C411B6C, "miles"),
    # Hourly activity: the titles of the reminder and of the goal met, then the reminder's words
    (0x2E4A7B19, "Time to move"), (0x13C6F2A8, "Hourly goal met"), (0x0D81B5E3, "Perfect day"),
    (0x017F6C66, "Only "), (0x015B6C63, "Only "), (0x091B62EF, " step to go"), (0x251B5FEF, " steps to go"),
    # Run detection
    (0x37140389, "Looks like you're running. Track it?"), (0x27D14446, "Run detected. Track it?"),
    # Confirmation rows (pairing, payment, calibration)
    (0x36379FD9, "Paired"), (0x2D2E3A7B, "Done"), (0x2B8DA2CF, "Saved"),
    # Closing an application
    (0x0755DEF5, "Close "), (0x3C39DAEC, " and open "), (0x2119F261, "?"),
    (0x339B80E9, "Unsaved changes are lost."), (0x1509918C, "Restart "), (0x16D88914, "?"),
    # Timer expired, alarms
    (0x3CC995CE, "%I:%M"), (0x26B83062, "%H:%M"), (0x3F20A0CF, "%p"), (0x2B2BAE4F, "Alarm"),
    # Halvon Assistant and its error screen
    (0x0F19AD27, "Assistant not set up"), (0x1430B004, "Open the "), (0x22990133, " app on your phone to set it up."),
    (0x147ACBC4, "Timer"), (0x3EDBCA25, "Alarms"), (0x3F9C3197, "Exercise"),
    (0x1B7E4C21, "OK"), (0x0C3D9A51, "Something went wrong"), (0x1E62B0D3, "Try again in a moment."),
    (0x25A1C7E4, "Phone not connected"), (0x3148D2A6, "Keep your phone nearby with Bluetooth on."),
    (0x0A97E3B8, "Reconnecting to your phone. Try again in a moment."),
    (0x12F6A4C9, "Open the assistant app on your phone to reconnect."),
    (0x2C0B5D1A, "Open the assistant app on your phone."), (0x3A6E91F2, "Open app"),
    (0x07D4B2E6, "No internet"), (0x19C5A3F7, "Your phone isn't connected to the internet."),
    (0x0E8A6D13, "Couldn't do that"), (0x2F1B7C84, "Something went wrong with your request."),
    (0x33D8E5A2, "Too many timers"), (0x046C9B17, "Delete a timer in the Timer app and try again."),
    (0x1D2F8A63, "Open Timer"), (0x28B3F1C5, "Too many alarms"),
    (0x3E7A4D29, "Delete an alarm in the Alarms app and try again."), (0x0B5C6E94, "Open Alarms"),
    (0x26C2C7C0, "How can I help?"), (0x30B0D2CC, "Ask me something"),
    (0x0673B825, "Set a timer"), (0x109A9576, "What's the weather?"), (0x39B4AB3E, "Start a run"),
    (0x33C9A849, "How did I sleep?"), (0x135918A9, "Set an alarm"), (0x2F9C29C3, "How many steps today?"),
    # Call popup clock and the clock formats other popups share: the first of
    # each pair is the one for clock type 1, the 24-hour clock
    (0x0392886A, "%H:%M"), (0x3C5BEDD6, "%I:%M"),
    # Mode-hold choice
    (0x2ECD0710, "Exercise"), (0x194D3CA3, "Choose"), (0x05DD0488, "Exercise"),
    (0x3D5D78DE, "Halvon Assistant"), (0x26A916B2, "Orla"), (0x3574BFC2, "Not set"),
    (0x02FACF42, "Run"), (0x1EC9027B, "Bike"), (0x09041384, "Swim"), (0x3B721C42, "Treadmill"),
    (0x0E42AB0E, "Weights"), (0x3B481C3C, "Walk"), (0x3B60677B, "Interval"), (0x12B42C4B, "Hike"),
    (0x0BD21E4F, "Spinning"), (0x18509EB5, "Yoga"), (0x0004AE03, "Elliptical"), (0x3BDD0311, "Tennis"),
    (0x32DEB2FD, "Golf"), (0x18926286, "Pilates"), (0x0D7C94BA, "Martial arts"), (0x23DCC9F9, "Kickboxing"),
    (0x24722342, "Bootcamp"), (0x29E11A52, "Circuit"), (0x37B4324B, "Dance"), (0x3CB4BC1D, "Workout"),
    # Music
    (0x3705B2AF, "No title"), (0x182BAA2D, "Unknown artist"), (0x0BAE62EA, "Music only"),
    (0x3570E368, "Connect headphones"), (0x2D854AB9, "Transferring music"), (0x338F7C92, "No music on watch"),
    (0x35CD90F8, "Play music on your phone"), (0x31D24C7A, "Phone not connected"),
    (0x26AC6A74, "Music unavailable"), (0x0CA9363A, "No audio output"), (0x27213C99, "Phone disconnected"),
    (0x39E7E914, "Try again later"),
    # Audio devices
    (0x2F825574, "Connecting..."),
    # Notification timestamps
    (180922675, ""), (25767980, " min ago"), (1044465345, ""), (987413961, " h ago"),
    (465593369, "%b %d %H:%M"), (133615742, "%b %d %I:%M %p"),
    # Bat Signal, the heart-rate alert: its sentence is the rate, then the window's start and end
    (0x03B1B09A, "Your heart rate stayed above "), (0x222991DD, " bpm from "), (0x222A91DE, " to "),
    (0x01A39733, "."), (0x1552189D, "1"), (0x155718A2, "2"),
    (0x17578577, "Your heart rate stayed below "), (0x29336EB2, " bpm from "), (0x29346EB3, " to "),
    (0x08AD7408, "."), (0x3F87F571, "1"), (0x3F8CF576, "2"),
    (0x12E8015B, "High heart rate"), (0x3F67EF1E, "Low heart rate"), (0x265BF933, "Open on phone"),
    (0x0E1B7EAA, "Continue in the phone app."),
    # Payment and iPass
    (209976470, "Hold near reader"), (629266888, "Payment failed"), (770667542, "Add a card in the phone app."),
    (372042414, "Wallet"), (6406097, "Transit card"), (189518146, "Low balance"), (875985433, "Card blocked"),
    (172888574, "Top up in the phone app."), (956728186, "Balance "), (313030406, ""),
    (79552239, "Card "), (131132513, ""),
    # Dictation errors and language names
    (901625504, "Something went wrong"), (966990044, "Try again."),
    (604360790, "No connection"), (416773379, "Connect your phone and try again."),
    (107901782, "Check your phone's internet connection."),
    (300980311, "Didn't catch that"), (932073225, "Speak after the tone."),
    (228668886, "English"), (148530992, "French"), (228927962, "Italian"), (599225128, "German"),
    (398932446, "Spanish"), (416495330, "Swedish"), (484556920, "Dutch"), (801470250, "Korean"),
    (704640116, "Japanese"), (213758058, "Chinese (Simplified)"), (46376295, "Chinese (Traditional)"),
    (793307023, "Romanian"), (80250920, "Polish"), (650167656, "Czech"), (292714749, "Portuguese"),
    (520040949, "Russian"), (191121666, "Indonesian"), (842307413, "Norwegian"),
    # VoiceAssistant
    (599078386, "Try \"What's the weather?\""), (599209460, "Try \"Set a timer\""),
    (896983615, "Tap to keep talking"), (625519548, "More"),
    (0x1C4E83A7, "Ask me anything"), (0x0F5A29D6, "Try: set a timer"), (0x2A71C3E8, "Show card"),
    (0x36D0B5F4, "Orla is answering out loud."),
    (738635275, "Set up Orla"), (447979174, "Finish setup in the phone app."),
    (989248669, "Orla is busy"), (58876234, "Try again in a moment."),
    (307504345, "No connection"), (849660293, "Connect your phone to use Orla."),
    (697156728, "Microphone off"), (708733221, "Turn on the microphone in settings."),
    (569231038, "Orla unavailable"), (542600043, "Try again later."),
    (458485834, "Sign in"), (808555767, "Sign in to Orla in the phone app."),
    (845055718, "Something went wrong"), (815803283, "Try again."),
    (847494582, "Timer set for "), (286044992, ""),
    (545844132, "No alarms"), (284047332, "Ask Orla to set one."), (627391958, "Alarms"),
    (854157622, "Open Alarms to see all."),
    (748439953, "No reminders"), (795812930, "Ask Orla to remind you."), (825112889, "See all on your phone."),
    (802544584, "No timers"), (972905428, "Ask Orla to set one."), (495019478, "Open Timers to see all."),
    (735056509, "%H:%M"), (701370492, "%I:%M %p"), (471635981, "%M:%S"),
    (780952803, "Every day"), (71040363, "Weekdays"), (562620792, "Weekends"), (845103540, "Every %s"),
    (151421083, "%a %b %d"), (956793478, "Tomorrow"), (353932554, "Today"),
    (1058448859, "Snoozed until "), (410638376, ""), (24839445, "Next: %a %b %d"),
    (792689329, "Orla"), (733418078, "You have a new message from Orla."), (549048574, "Reminder"),
    (1069760998, "See the Orla app."), (71865080, "Finish setting up your voice assistant"),
]

POPUP_SYSTEM = [
    # Goal names of the celebration
    (0x2EF20500, "Steps"), (0x391D66C2, "Calories"), (0x33DA6AB7, "Distance"), (0x3CA50863, "Floors"),
    (0x10FE8795, "Active minutes"),
    # The distance units after a goal's distance are the tray's (zero, one, other).
    (0x01E8539C, "Unknown"), (0x04468DA2, "Connecting..."),
    (0x22BE6B42, "Couldn't reach your phone"), (0x1854786E, "Call control unavailable"),
    (0x075341A9, "Call with "), (0x015EA5C4, " ended"),
    (0x265596AD, "Low battery. "), (0x0CF1A9EC, "The call may end soon."),
    (0x2F18A8B9, "Use your phone for this call"), (0x018B0883, "Answer on your phone"),
    (0x0C2F3E1C, "Moving to watch..."), (0x011BBD2C, "On hold"),
    # The call clock: minutes and seconds, each with its singular and plural.
    (0x3C8FD076, ""), (0x07637353, "min"), (0x3C34D06F, ""), (0x2C626C53, "min"),
    (0x3C0DD06C, ""), (0x05626953, "min"), (0x0449CC71, ""), (0x07266E4F, "s"),
    (0x03EECC6A, ""), (0x2C26674F, "s"), (0x03C7CC67, ""), (0x0526644F, "s"),
]

# Numbers in the popups' code that are no string ids (colours, flags); the
# build's check of the ids passes over them.
NOT_TEXTS = [
    # the celebration's colours
    0x1420FFFF, 0x00FF87FF, 0x28D82BFF, 0x00FFD4FF, 0x0044FFFF, 0x14FFCFFF, 0x1857D8FF, 0x26E1FFFF, 0x26FF6BFF, 0x26FFECFF, 0x287DD8FF, 0x28D8C8FF,
    # the notification centre's list states, durations in milliseconds and seconds
    0x9100000, 0x9100003, 59999000, 3600000, 2592000,
    # random number seeds and multipliers (the celebration, the starfield, the step ring's hash)
    0x2545F491, 0x3C6EF35F, 4934500,
    # the celebration's disc colour, the pairing passkey's modulus
    0x000000FF, 1000000,
    # the value widgets' time bounds in milliseconds
    6000000, 86400000, 35999999,
]

# The popups' own translations, by locale and string id: an id a locale does
# not list shows its English text above.
TRANSLATIONS = {
    "de_de": {
        # Goals and the AZM nudge
        0x07E78429: "Ab in die Zone", 0x1BE78829: "Weiter so", 0x11E78629: "Fast geschafft",
        0x20A2D085: " von ", 0x0A328B57: " Zonenminuten", 0x21B88501: " von ", 0x21B98502: " Zonenmin., ",
        0x01328A57: " fehlen",
        0x08DD2952: "Schritte", 0x384F8B14: "Kalorien", 0x3AAF2EB4: "Etagen", 0x1A0C323C: "aktive Minuten",
        0x241ED247: "Kilometer", 0x193E7FDD: "Meile", 0x04B76DD6: "Kilometer", 0x0C411B6C: "Meilen",
        # Hourly activity
        0x2E4A7B19: "Zeit für Bewegung", 0x13C6F2A8: "Stundenziel erreicht", 0x0D81B5E3: "Perfekter Tag",
        0x017F6C66: "Nur noch ", 0x015B6C63: "Nur noch ", 0x091B62EF: " Schritt", 0x251B5FEF: " Schritte",
        # Run detection
        0x37140389: "Läufst du? Aufzeichnen?", 0x27D14446: "Lauf erkannt. Aufzeichnen?",
        # Confirmation rows, closing an application
        0x36379FD9: "Gekoppelt", 0x2D2E3A7B: "Fertig", 0x2B8DA2CF: "Gespeichert",
        0x0755DEF5: "", 0x3C39DAEC: " schließen und ", 0x2119F261: " öffnen?",
        0x339B80E9: "Nicht gespeicherte Änderungen gehen verloren.", 0x1509918C: "", 0x16D88914: " neu starten?",
        0x2B2BAE4F: "Wecker",
        # Halvon Assistant and its error screen
        0x0F19AD27: "Assistent nicht eingerichtet", 0x1430B004: "Öffne die App ",
        0x22990133: " auf deinem Telefon, um ihn einzurichten.",
        0x147ACBC4: "Timer", 0x3EDBCA25: "Wecker", 0x3F9C3197: "Training",
        0x1B7E4C21: "OK", 0x0C3D9A51: "Etwas ist schiefgelaufen", 0x1E62B0D3: "Versuche es gleich noch einmal.",
        0x25A1C7E4: "Telefon nicht verbunden", 0x3148D2A6: "Halte dein Telefon mit Bluetooth in der Nähe.",
        0x0A97E3B8: "Verbindung zum Telefon wird hergestellt. Versuche es gleich noch einmal.",
        0x12F6A4C9: "Öffne die Assistenten-App auf deinem Telefon, um die Verbindung herzustellen.",
        0x2C0B5D1A: "Öffne die Assistenten-App auf deinem Telefon.", 0x3A6E91F2: "App öffnen",
        0x07D4B2E6: "Kein Internet", 0x19C5A3F7: "Dein Telefon ist nicht mit dem Internet verbunden.",
        0x0E8A6D13: "Das hat nicht geklappt", 0x2F1B7C84: "Bei deiner Anfrage ist etwas schiefgelaufen.",
        0x33D8E5A2: "Zu viele Timer", 0x046C9B17: "Lösche einen Timer in der Timer-App und versuche es erneut.",
        0x1D2F8A63: "Timer öffnen", 0x28B3F1C5: "Zu viele Wecker",
        0x3E7A4D29: "Lösche einen Wecker in der Wecker-App und versuche es erneut.", 0x0B5C6E94: "Wecker öffnen",
        0x26C2C7C0: "Wie kann ich helfen?", 0x30B0D2CC: "Frag mich etwas",
        0x0673B825: "Stell einen Timer", 0x109A9576: "Wie wird das Wetter?", 0x39B4AB3E: "Starte einen Lauf",
        0x33C9A849: "Wie habe ich geschlafen?", 0x135918A9: "Stell einen Wecker",
        0x2F9C29C3: "Wie viele Schritte heute?",
        # Mode-hold choice
        0x2ECD0710: "Training", 0x194D3CA3: "Auswählen", 0x05DD0488: "Training", 0x3574BFC2: "Nicht festgelegt",
        0x02FACF42: "Laufen", 0x1EC9027B: "Radfahren", 0x09041384: "Schwimmen", 0x3B721C42: "Laufband",
        0x0E42AB0E: "Gewichte", 0x3B481C3C: "Gehen", 0x3B60677B: "Intervall", 0x12B42C4B: "Wandern",
        0x0BD21E4F: "Spinning", 0x18509EB5: "Yoga", 0x0004AE03: "Crosstrainer", 0x3BDD0311: "Tennis",
        0x32DEB2FD: "Golf", 0x18926286: "Pilates", 0x0D7C94BA: "Kampfsport", 0x23DCC9F9: "Kickboxen",
        0x24722342: "Bootcamp", 0x29E11A52: "Zirkeltraining", 0x37B4324B: "Tanzen", 0x3CB4BC1D: "Workout",
        # Bat Signal, the heart-rate alert
        0x03B1B09A: "Deine Herzfrequenz lag über ", 0x222991DD: " bpm von ", 0x222A91DE: " bis ",
        0x17578577: "Deine Herzfrequenz lag unter ", 0x29336EB2: " bpm von ", 0x29346EB3: " bis ",
        0x12E8015B: "Hohe Herzfrequenz", 0x3F67EF1E: "Niedrige Herzfrequenz", 0x265BF933: "Am Telefon öffnen",
        0x0E1B7EAA: "Weiter in der App auf dem Telefon.",
        # VoiceAssistant
        599078386: "Sag \"Wie wird das Wetter?\"", 599209460: "Sag \"Stell einen Timer\"",
        896983615: "Tippe, um weiterzusprechen", 625519548: "Mehr",
        0x1C4E83A7: "Frag mich etwas", 0x0F5A29D6: "Sag: Stell einen Timer", 0x2A71C3E8: "Karte zeigen",
        0x36D0B5F4: "Orla antwortet laut.",
        738635275: "Orla einrichten", 447979174: "Schließe die Einrichtung in der App auf dem Telefon ab.",
        989248669: "Orla ist beschäftigt", 58876234: "Versuche es gleich noch einmal.",
        307504345: "Keine Verbindung", 849660293: "Verbinde dein Telefon, um Orla zu nutzen.",
        697156728: "Mikrofon aus", 708733221: "Schalte das Mikrofon in den Einstellungen ein.",
        569231038: "Orla nicht verfügbar", 542600043: "Versuche es später noch einmal.",
        458485834: "Anmelden", 808555767: "Melde dich in der App auf dem Telefon bei Orla an.",
        845055718: "Etwas ist schiefgelaufen", 815803283: "Versuche es noch einmal.",
        847494582: "Timer gestellt auf ",
        545844132: "Keine Wecker", 284047332: "Bitte Orla, einen zu stellen.", 627391958: "Wecker",
        854157622: "Öffne Wecker, um alle zu sehen.",
        748439953: "Keine Erinnerungen", 795812930: "Bitte Orla, dich zu erinnern.",
        825112889: "Alle auf dem Telefon ansehen.",
        802544584: "Keine Timer", 972905428: "Bitte Orla, einen zu stellen.", 495019478: "Öffne Timer, um alle zu sehen.",
        780952803: "Täglich", 71040363: "Werktags", 562620792: "Am Wochenende", 845103540: "Jeden %s",
        956793478: "Morgen", 353932554: "Heute", 1058448859: "Schlummert bis ", 24839445: "Nächster: %a %d. %b",
        733418078: "Du hast eine neue Nachricht von Orla.", 549048574: "Erinnerung",
        1069760998: "Sieh in der Orla-App nach.", 71865080: "Richte deinen Sprachassistenten fertig ein",
        # Dictation
        901625504: "Etwas ist schiefgelaufen", 966990044: "Versuche es noch einmal.",
        604360790: "Keine Verbindung", 416773379: "Verbinde dein Telefon und versuche es erneut.",
        107901782: "Prüfe die Internetverbindung deines Telefons.",
        300980311: "Nicht verstanden", 932073225: "Sprich nach dem Ton.",
        228668886: "Englisch", 148530992: "Französisch", 228927962: "Italienisch", 599225128: "Deutsch",
        398932446: "Spanisch", 416495330: "Schwedisch", 484556920: "Niederländisch", 801470250: "Koreanisch",
        704640116: "Japanisch", 213758058: "Chinesisch (vereinfacht)", 46376295: "Chinesisch (traditionell)",
        793307023: "Rumänisch", 80250920: "Polnisch", 650167656: "Tschechisch", 292714749: "Portugiesisch",
        520040949: "Russisch", 191121666: "Indonesisch", 842307413: "Norwegisch",
        # Goal names and the call screen (system strings)
        0x2EF20500: "Schritte", 0x391D66C2: "Kalorien", 0x33DA6AB7: "Distanz", 0x3CA50863: "Etagen",
        0x10FE8795: "Aktive Minuten", 0x01E8539C: "Unbekannt", 0x04468DA2: "Verbindung wird hergestellt...",
        0x22BE6B42: "Telefon nicht erreichbar", 0x1854786E: "Anrufsteuerung nicht verfügbar",
        0x075341A9: "Anruf mit ", 0x015EA5C4: " beendet",
        0x265596AD: "Akku schwach. ", 0x0CF1A9EC: "Der Anruf endet womöglich bald.",
        0x2F18A8B9: "Nutze dein Telefon für diesen Anruf", 0x018B0883: "Am Telefon annehmen",
        0x0C2F3E1C: "Wird zur Uhr verschoben...", 0x011BBD2C: "Gehalten",
    },
}
