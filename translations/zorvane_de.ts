<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>QtPrompts</name>
    <message>
        <source>Script Files (*.die *.DIE);;All Files (*)</source>
        <translation>Skriptdateien (*.die *.DIE);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>ResultsText</name>
    <message>
        <source> [... %1 more characters ...] </source>
        <translation> [... %1 weitere Zeichen ...] </translation>
    </message>
    <message>
        <source>[... %1 more lines ...]</source>
        <translation>[... %1 weitere Zeilen ...]</translation>
    </message>
</context>
<context>
    <name>StandardFontChooser</name>
    <message>
        <source>No fonts are installed.</source>
        <translation>Es sind keine Schriften installiert.</translation>
    </message>
</context>
<context>
    <name>zorvane::LogWindow</name>
    <message>
        <source>Roll Log</source>
        <translation>Wurfprotokoll</translation>
    </message>
    <message>
        <source>&amp;Die value:</source>
        <translation>&amp;Würfelwert:</translation>
    </message>
    <message>
        <source>&amp;Text:</source>
        <translation>&amp;Text:</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Die value</source>
        <translation>Würfelwert</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Script</source>
        <translation>Skript</translation>
    </message>
    <message>
        <source>&amp;Keep a log of my rolls</source>
        <translation>Meine Würfe &amp;protokollieren</translation>
    </message>
    <message>
        <source>&amp;Roll again</source>
        <translation>&amp;Nochmal würfeln</translation>
    </message>
    <message>
        <source>&amp;Export CSV...</source>
        <translation>CSV e&amp;xportieren...</translation>
    </message>
    <message>
        <source>C&amp;lear...</source>
        <translation>&amp;Leeren...</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>The roll log cannot be read: %1</source>
        <translation>Das Wurfprotokoll kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message>
        <source>No rolls in the log.</source>
        <translation>Keine Würfe im Protokoll.</translation>
    </message>
    <message>
        <source>No roll is shown.</source>
        <translation>Kein Wurf wird gezeigt.</translation>
    </message>
    <message>
        <source>
(the trace is longer; the log keeps its beginning)</source>
        <translation>
(die Spur ist länger; das Protokoll behält ihren Anfang)</translation>
    </message>
    <message>
        <source>The odds are held against the rolls once the roll under way ends.</source>
        <translation>Die Wahrscheinlichkeiten werden mit den Würfen verglichen, sobald der laufende Wurf endet.</translation>
    </message>
    <message>
        <source>Export the Shown Rolls</source>
        <translation>Gezeigte Würfe exportieren</translation>
    </message>
    <message>
        <source>CSV Files (*.csv);;All Files (*)</source>
        <translation>CSV-Dateien (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The rolls could not be written to %1: %2</source>
        <translation>Die Würfe konnten nicht nach %1 geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Clear the roll log? Every roll kept in it is removed for good.</source>
        <translation>Das Wurfprotokoll leeren? Jeder Wurf darin wird endgültig entfernt.</translation>
    </message>
    <message>
        <source>The roll log could not be cleared: %1</source>
        <translation>Das Wurfprotokoll konnte nicht geleert werden: %1</translation>
    </message>
</context>
<context>
    <name>zorvane::OddsChart</name>
    <message>
        <source>Odds chart</source>
        <translation>Wahrscheinlichkeitsdiagramm</translation>
    </message>
    <message>
        <source>%1 more</source>
        <translation>%1 weitere</translation>
    </message>
    <message>
        <source>at least %1</source>
        <translation>mindestens %1</translation>
    </message>
    <message>
        <source>at most %1</source>
        <translation>höchstens %1</translation>
    </message>
</context>
<context>
    <name>zorvane::OddsWindow</name>
    <message>
        <source>Odds</source>
        <translation>Wahrscheinlichkeiten</translation>
    </message>
    <message>
        <source>e&amp;xactly</source>
        <translation>&amp;genau</translation>
    </message>
    <message>
        <source>at &amp;least</source>
        <translation>&amp;mindestens</translation>
    </message>
    <message>
        <source>at &amp;most</source>
        <translation>&amp;höchstens</translation>
    </message>
    <message>
        <source>Computing...</source>
        <translation>Wird berechnet...</translation>
    </message>
    <message>
        <source>Estimating...</source>
        <translation>Wird geschätzt...</translation>
    </message>
    <message>
        <source>Estimating: %1 rolls so far...</source>
        <translation>Schätzung: bisher %1 Würfe...</translation>
    </message>
    <message>
        <source>not estimated: %1</source>
        <translation>nicht geschätzt: %1</translation>
    </message>
    <message>
        <source>every roll gives %1</source>
        <translation>jeder Wurf ergibt %1</translation>
    </message>
    <message>
        <source>mean %1, standard deviation %2, minimum %3, maximum %4</source>
        <translation>Mittelwert %1, Standardabweichung %2, Minimum %3, Maximum %4</translation>
    </message>
    <message>
        <source>; not exact: </source>
        <translation>; nicht exakt: </translation>
    </message>
    <message>
        <source>; mass beyond the re-roll bound: %1</source>
        <translation>; Anteil jenseits der Grenze für Neuwürfe: %1</translation>
    </message>
    <message>
        <source>; the last result, %1, is marked red</source>
        <translation>; das letzte Ergebnis, %1, ist rot markiert</translation>
    </message>
    <message>
        <source>Not estimated: %1</source>
        <translation>Nicht geschätzt: %1</translation>
    </message>
    <message>
        <source>No bars: every roll gives %1</source>
        <translation>Keine Balken: jeder Wurf ergibt %1</translation>
    </message>
    <message>
        <source>No bars: no roll has given a number yet</source>
        <translation>Keine Balken: noch kein Wurf hat eine Zahl ergeben</translation>
    </message>
    <message>
        <source>mean %1, standard deviation %2, %3</source>
        <translation>Mittelwert %1, Standardabweichung %2, %3</translation>
    </message>
    <message>
        <source>minimum %1</source>
        <translation>Minimum %1</translation>
    </message>
    <message>
        <source>lowest listed %1</source>
        <translation>kleinster aufgeführter Wert %1</translation>
    </message>
    <message>
        <source>lowest rolled %1</source>
        <translation>kleinster gewürfelter Wert %1</translation>
    </message>
    <message>
        <source>maximum %1</source>
        <translation>Maximum %1</translation>
    </message>
    <message>
        <source>highest listed %1</source>
        <translation>größter aufgeführter Wert %1</translation>
    </message>
    <message>
        <source>highest rolled %1</source>
        <translation>größter gewürfelter Wert %1</translation>
    </message>
    <message>
        <source>exact</source>
        <translation>exakt</translation>
    </message>
    <message>
        <source>estimated from %1 rolls, every one %2</source>
        <translation>geschätzt aus %1 Würfen, jeder %2</translation>
    </message>
    <message>
        <source>estimated from %1 rolls (95% interval within ±%2 percentage points)</source>
        <translation>geschätzt aus %1 Würfen (95-%-Intervall innerhalb ±%2 Prozentpunkten)</translation>
    </message>
    <message>
        <source>rolls that give no number (%1): %2%, not in the probabilities above</source>
        <translation>Würfe ohne Zahl (%1): %2 %, nicht in den Wahrscheinlichkeiten oben</translation>
    </message>
    <message>
        <source>%1 rolls gave no number (%2%, not in the probabilities above)</source>
        <translation>%1 Würfe ergaben keine Zahl (%2 %, nicht in den Wahrscheinlichkeiten oben)</translation>
    </message>
    <message>
        <source>an exact computation too large</source>
        <translation>eine zu große exakte Berechnung</translation>
    </message>
</context>
<context>
    <name>zorvane::QtHost</name>
    <message>
        <source>A script writes in its own folder without asking. Allow lets it write this one file until the script ends.</source>
        <translation>Ein Skript schreibt ohne Nachfrage in seinen eigenen Ordner. Erlauben lässt es diese eine Datei schreiben, bis das Skript endet.</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Erlauben</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Verweigern</translation>
    </message>
</context>
<context>
    <name>zorvane::RollsChart</name>
    <message>
        <source>expected</source>
        <translation>erwartet</translation>
    </message>
    <message>
        <source>rolled</source>
        <translation>gewürfelt</translation>
    </message>
</context>
<context>
    <name>zorvane::ScriptEditor</name>
    <message>
        <source>Click to set or clear a breakpoint (F9)</source>
        <translation>Klicken setzt oder entfernt einen Haltepunkt (F9)</translation>
    </message>
</context>
<context>
    <name>zorvane::ScriptWorkbench</name>
    <message>
        <source>Script Workbench</source>
        <translation>Skript-Werkbank</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>&amp;Ausführen</translation>
    </message>
    <message>
        <source>S&amp;tep</source>
        <translation>&amp;Schritt</translation>
    </message>
    <message>
        <source>&amp;Continue</source>
        <translation>&amp;Weiter</translation>
    </message>
    <message>
        <source>St&amp;op</source>
        <translation>&amp;Halt</translation>
    </message>
    <message>
        <source>Run the script in the editor (F5)</source>
        <translation>Das Skript im Editor ausführen (F5)</translation>
    </message>
    <message>
        <source>Run one line and stop at the next (F10)</source>
        <translation>Eine Zeile ausführen und an der nächsten anhalten (F10)</translation>
    </message>
    <message>
        <source>Run on to the next breakpoint (F5)</source>
        <translation>Bis zum nächsten Haltepunkt weiterlaufen (F5)</translation>
    </message>
    <message>
        <source>End the run (Esc, Shift+F5)</source>
        <translation>Den Lauf beenden (Esc, Umschalt+F5)</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Variables and lists</source>
        <translation>Variablen und Listen</translation>
    </message>
    <message>
        <source>Running...</source>
        <translation>Läuft...</translation>
    </message>
    <message>
        <source>Not running</source>
        <translation>Läuft nicht</translation>
    </message>
    <message>
        <source>Paused at line %1</source>
        <translation>Angehalten in Zeile %1</translation>
    </message>
    <message numerus="yes">
        <source>%n item(s)</source>
        <translation>
            <numerusform>%n Eintrag</numerusform>
            <numerusform>%n Einträge</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>zorvane::frmAbout</name>
    <message>
        <source>Zorvane v%1 (%2-bit)</source>
        <translation>Zorvane v%1 (%2 Bit)</translation>
    </message>
    <message>
        <source>About Zorvane</source>
        <translation>Über Zorvane</translation>
    </message>
    <message>
        <source>&amp;Okay</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>A dice roller for tabletop role-playing games.</source>
        <translation>Ein Würfelprogramm für Pen-and-Paper-Rollenspiele.</translation>
    </message>
    <message>
        <source>Its settings are kept in zorvane.ini and your die types and Always Add items in zorvane.def, both in %1.</source>
        <translation>Seine Einstellungen stehen in zorvane.ini, Ihre Würfeltypen und die Einträge für „Immer hinzufügen“ in zorvane.def, beide in %1.</translation>
    </message>
    <message>
        <source>Until they are saved there, they are read from %1.</source>
        <translation>Bis sie dort gespeichert werden, werden sie aus %1 gelesen.</translation>
    </message>
    <message>
        <source>(%1-bit version %2)</source>
        <translation>(%1-Bit-Version %2)</translation>
    </message>
    <message>
        <source>Zorvane rolls dice for tabletop role-playing games: dice expressions, your own die types, dice functions and small scripts with dialogs and output windows. It is free software under the MIT License; the LICENSE file that comes with it holds the terms.</source>
        <translation>Zorvane würfelt für Pen-and-Paper-Rollenspiele: Würfelausdrücke, eigene Würfeltypen, Würfelfunktionen und kleine Skripte mit Dialogen und Ausgabefenstern. Es ist freie Software unter der MIT-Lizenz; die beiliegende Datei LICENSE enthält die Bedingungen.</translation>
    </message>
</context>
<context>
    <name>zorvane::frmDefine</name>
    <message>
        <source>Define Die Types</source>
        <translation>Würfeltypen festlegen</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Bereich</translation>
    </message>
    <message>
        <source>Number List</source>
        <translation>Zahlenliste</translation>
    </message>
    <message>
        <source>Range Die Definition</source>
        <translation>Würfel mit Bereich</translation>
    </message>
    <message>
        <source>Number List Die Definition</source>
        <translation>Würfel mit Zahlenliste</translation>
    </message>
    <message>
        <source>&amp;Okay</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Die Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Low end</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>to</source>
        <translation>bis</translation>
    </message>
    <message>
        <source>high end</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>Die name</source>
        <translation>Name des Würfels</translation>
    </message>
    <message>
        <source>High end</source>
        <translation>Oberes Ende</translation>
    </message>
    <message>
        <source>Number list</source>
        <translation>Zahlenliste</translation>
    </message>
    <message>
        <source>The limits of a range die must be whole numbers from -2147483648 to 2147483647.</source>
        <translation>Die Grenzen eines Bereichswürfels müssen ganze Zahlen von -2147483648 bis 2147483647 sein.</translation>
    </message>
</context>
<context>
    <name>zorvane::frmGet</name>
    <message>
        <source>Get...</source>
        <translation>Eingabe...</translation>
    </message>
    <message>
        <source>&amp;Okay</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Please enter a number:</source>
        <translation>Bitte eine Zahl eingeben:</translation>
    </message>
</context>
<context>
    <name>zorvane::frmMain</name>
    <message>
        <source>&amp;Roll</source>
        <translation>&amp;Würfeln</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>B&amp;eenden</translation>
    </message>
    <message>
        <source>&amp;See All</source>
        <translation>&amp;Alles</translation>
    </message>
    <message>
        <source>&amp;Prefs...</source>
        <translation>&amp;Optionen...</translation>
    </message>
    <message>
        <source>&amp;Load</source>
        <translation>&amp;Laden</translation>
    </message>
    <message>
        <source>Sa&amp;ve</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Die Value / Script</source>
        <translation>Würfelwert / Skript</translation>
    </message>
    <message>
        <source>Script</source>
        <translation>Skript</translation>
    </message>
    <message>
        <source>&amp;Odds...	F3</source>
        <translation>&amp;Wahrscheinlichkeiten...	F3</translation>
    </message>
    <message>
        <source>Zorvane, the dice roller. F1 tells more.</source>
        <translation>Zorvane, das Würfelprogramm. F1 erklärt mehr.</translation>
    </message>
    <message>
        <source>Die value or script</source>
        <translation>Würfelwert oder Skript</translation>
    </message>
    <message>
        <source>Long results</source>
        <translation>Ausführliche Ergebnisse</translation>
    </message>
    <message>
        <source>Every die and every step of the last roll</source>
        <translation>Jeder Würfel und jeder Schritt des letzten Wurfs</translation>
    </message>
    <message>
        <source>Script editor</source>
        <translation>Skripteditor</translation>
    </message>
    <message>
        <source>Do you want to save the current script before exiting?</source>
        <translation>Möchten Sie das aktuelle Skript vor dem Beenden speichern?</translation>
    </message>
    <message>
        <source>Rolling...</source>
        <translation>Würfeln...</translation>
    </message>
    <message>
        <source>About Zorvane</source>
        <translation>Über Zorvane</translation>
    </message>
    <message>
        <source>Zorvane %1
A dice roller for tabletop role-playing games.</source>
        <translation>Zorvane %1
Ein Würfelprogramm für Pen-and-Paper-Rollenspiele.</translation>
    </message>
    <message>
        <source>Script -- %1</source>
        <translation>Skript -- %1</translation>
    </message>
    <message>
        <source>Do you want to save the current script before clearing it?</source>
        <translation>Möchten Sie das aktuelle Skript speichern, bevor es geleert wird?</translation>
    </message>
    <message>
        <source>Do you want to save the current script before loading a new one?</source>
        <translation>Möchten Sie das aktuelle Skript speichern, bevor ein neues geladen wird?</translation>
    </message>
    <message>
        <source>Load Script</source>
        <translation>Skript laden</translation>
    </message>
    <message>
        <source>Save Script As</source>
        <translation>Skript speichern unter</translation>
    </message>
    <message>
        <source>This script already exists. Overwrite it?</source>
        <translation>Dieses Skript gibt es schon. Überschreiben?</translation>
    </message>
    <message>
        <source>The script %1 could not be read: %2</source>
        <translation>Das Skript %1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The script could not be saved as %1: %2
The script in the editor is kept.</source>
        <translation>Das Skript konnte nicht als %1 gespeichert werden: %2
Das Skript im Editor bleibt erhalten.</translation>
    </message>
    <message>
        <source>Toggle &amp;Breakpoint	F9</source>
        <translation>Halte&amp;punkt an/aus	F9</translation>
    </message>
    <message>
        <source>R&amp;un Script	F5</source>
        <translation>Skript aus&amp;führen	F5</translation>
    </message>
    <message>
        <source>Step &amp;Into Script	F10</source>
        <translation>Skript &amp;schrittweise	F10</translation>
    </message>
    <message>
        <source>Script &amp;Workbench...</source>
        <translation>Skript-&amp;Werkbank...</translation>
    </message>
    <message>
        <source>Paused at line %1</source>
        <translation>Halt in Zeile %1</translation>
    </message>
    <message>
        <source>The roll log cannot be kept; the rolls go on without it.
%1</source>
        <translation>Das Wurfprotokoll kann nicht geführt werden; gewürfelt wird ohne es weiter.
%1</translation>
    </message>
    <message>
        <source>Roll &amp;Log...	Ctrl+L</source>
        <translation>Wurf&amp;protokoll...	Ctrl+L</translation>
    </message>
    <message>
        <source>Waiting...</source>
        <translation>Wartet...</translation>
    </message>
    <message>
        <source>The die value box holds at most 32,767 characters; the text was cut to that length.</source>
        <translation>Das Feld für den Würfelwert fasst höchstens 32.767 Zeichen; der Text wurde auf diese Länge gekürzt.</translation>
    </message>
    <message>
        <source>Die value list</source>
        <translation>Liste der Würfelwerte</translation>
    </message>
    <message>
        <source>Splitter</source>
        <translation>Trennlinie</translation>
    </message>
    <message>
        <source>The script %1 is rolled at every start, but it was not added in Zorvane: it appeared in zorvane.def or zorvane.dat since Zorvane last ended.

Run it now?</source>
        <translation>Das Skript %1 wird bei jedem Start ausgeführt, wurde aber nicht in Zorvane hinzugefügt: Es ist seit dem letzten Ende von Zorvane in zorvane.def oder zorvane.dat erschienen.

Jetzt ausführen?</translation>
    </message>
</context>
<context>
    <name>zorvane::frmOutput</name>
    <message>
        <source>Output Window</source>
        <translation>Ausgabefenster</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>&amp;Font</source>
        <translation>&amp;Schrift</translation>
    </message>
</context>
<context>
    <name>zorvane::frmPause</name>
    <message>
        <source>Paused...</source>
        <translation>Angehalten...</translation>
    </message>
    <message>
        <source>&amp;Continue</source>
        <translation>&amp;Weiter</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbruch</translation>
    </message>
    <message>
        <source>Paused, please click &apos;Continue&apos; to continue with the script...</source>
        <translation>Angehalten, bitte auf „Weiter“ klicken, um mit dem Skript fortzufahren...</translation>
    </message>
</context>
<context>
    <name>zorvane::frmPick</name>
    <message>
        <source>Pick List...</source>
        <translation>Auswahlliste...</translation>
    </message>
    <message>
        <source>&amp;Okay</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Please pick an item:</source>
        <translation>Bitte einen Eintrag wählen:</translation>
    </message>
</context>
<context>
    <name>zorvane::frmPrefs</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Defined Die Types</source>
        <translation>Festgelegte Würfeltypen</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Die Value Combo Box drop down list</source>
        <translation>Liste des Würfelwert-Felds</translation>
    </message>
    <message>
        <source>Auto-add Die Value entries</source>
        <translation>Würfelwerte aufnehmen</translation>
    </message>
    <message>
        <source>List new entries first</source>
        <translation>Neue Einträge zuerst</translation>
    </message>
    <message>
        <source>Keep Always Add items in list</source>
        <translation>„Immer hinzufügen“ behalten</translation>
    </message>
    <message>
        <source>Long Results Font</source>
        <translation>Ergebnisschrift</translation>
    </message>
    <message>
        <source>Script Editor Font</source>
        <translation>Editorschrift</translation>
    </message>
    <message>
        <source>Output Font</source>
        <translation>Ausgabeschrift</translation>
    </message>
    <message>
        <source>&amp;Font</source>
        <translation>&amp;Schrift</translation>
    </message>
    <message>
        <source>Stay on &amp;Top</source>
        <translation>Immer &amp;vorn</translation>
    </message>
    <message>
        <source>&amp;Long Results</source>
        <translation>&amp;Details</translation>
    </message>
    <message>
        <source>&amp;Okay</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>keep last</source>
        <translation>Letzte</translation>
    </message>
    <message>
        <source>entries in list</source>
        <translation>Einträge behalten</translation>
    </message>
    <message>
        <source>Always Add on startup:</source>
        <translation>Immer hinzufügen beim Start:</translation>
    </message>
    <message>
        <source>Current default die type:</source>
        <translation>Standard-Würfeltyp:</translation>
    </message>
    <message>
        <source>Always Add on startup</source>
        <translation>Beim Start immer hinzufügen</translation>
    </message>
    <message>
        <source>Entries kept in the list</source>
        <translation>Einträge in der Liste</translation>
    </message>
    <message>
        <source>Current default die type</source>
        <translation>Aktueller Standardwürfel</translation>
    </message>
</context>
</TS>
