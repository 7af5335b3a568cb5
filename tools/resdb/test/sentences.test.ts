import { describe, expect, it } from "vitest";
import { splitSentences } from "../src/sentences.ts";

// Each row: a text and the sentences it holds.
const cases: [string, string[]][] = [
  ["Der Antrag ist schriftlich zu stellen. Er ist zu begründen.", ["Der Antrag ist schriftlich zu stellen.", "Er ist zu begründen."]],
  ["Dies gilt nach § 5 Abs. 2 Satz 1 entsprechend.", ["Dies gilt nach § 5 Abs. 2 Satz 1 entsprechend."]],
  ["Die Frist nach Nr. 3 beginnt mit der Zustellung.", ["Die Frist nach Nr. 3 beginnt mit der Zustellung."]],
  ["Art. 12 bleibt unberührt. Art. 13 gilt entsprechend.", ["Art. 12 bleibt unberührt.", "Art. 13 gilt entsprechend."]],
  ["Siehe BGBl. I S. 2097 und S. 3 ff. der Begründung.", ["Siehe BGBl. I S. 2097 und S. 3 ff. der Begründung."]],
  ["Geeignet sind z. B. Behörden und Gerichte.", ["Geeignet sind z. B. Behörden und Gerichte."]],
  ["Geeignet sind z.B. Behörden und Gerichte.", ["Geeignet sind z.B. Behörden und Gerichte."]],
  ["Es gilt § 3 i. V. m. § 4 Abs. 1. Die Behörde entscheidet.", ["Es gilt § 3 i. V. m. § 4 Abs. 1.", "Die Behörde entscheidet."]],
  ["Es tritt am 1. Januar 2005 in Kraft.", ["Es tritt am 1. Januar 2005 in Kraft."]],
  ["Das Gesetz vom 23. Mai 1949 gilt fort.", ["Das Gesetz vom 23. Mai 1949 gilt fort."]],
  ["Zuständig ist der 2. Senat des Gerichts.", ["Zuständig ist der 2. Senat des Gerichts."]],
  ["Wer das 16. Lebensjahr vollendet hat, ist wahlberechtigt.", ["Wer das 16. Lebensjahr vollendet hat, ist wahlberechtigt."]],
  ["Es gilt die Fassung vom 20.11.2019. Satz 1 gilt entsprechend.", ["Es gilt die Fassung vom 20.11.2019.", "Satz 1 gilt entsprechend."]],
  ["Dies gilt bis zum 31. Dezember 2025. Danach nicht mehr.", ["Dies gilt bis zum 31. Dezember 2025.", "Danach nicht mehr."]],
  ["Er verweist auf Absatz 1 Nr. 2. Die Behörde prüft.", ["Er verweist auf Absatz 1 Nr. 2.", "Die Behörde prüft."]],
  ["Das Gesetz (BGBl. I S. 1. Geändert durch G v. 2.3.2020) gilt.", ["Das Gesetz (BGBl. I S. 1. Geändert durch G v. 2.3.2020) gilt."]],
  ["Anzuwenden ist Nummer 3 Buchstabe a. Die Frist bleibt.", ["Anzuwenden ist Nummer 3 Buchstabe a.", "Die Frist bleibt."]],
  ["Er nennt es „Gesetz.“ Danach folgt Satz 2.", ["Er nennt es „Gesetz.“", "Danach folgt Satz 2."]],
  ["Die Frist ist gewahrt. § 5 bleibt unberührt.", ["Die Frist ist gewahrt.", "§ 5 bleibt unberührt."]],
  ["Wird der Antrag abgelehnt? Dann entscheidet das Gericht!", ["Wird der Antrag abgelehnt?", "Dann entscheidet das Gericht!"]],
  ["Es gelten die Vorschriften über Kosten usw. entsprechend.", ["Es gelten die Vorschriften über Kosten usw. entsprechend."]],
  ["Die Zahl 3. ist kein Satzende, wenn klein weitergeschrieben wird.", ["Die Zahl 3. ist kein Satzende, wenn klein weitergeschrieben wird."]],
  ["vgl. Anl. 1 Nr. 4. Diese gilt.", ["vgl. Anl. 1 Nr. 4.", "Diese gilt."]],
  ["Kinder bis zum vollendeten 12. Lebensjahr dürfen mitfahren.", ["Kinder bis zum vollendeten 12. Lebensjahr dürfen mitfahren."]],
  ["Feiertage sind der 1. und 2. Weihnachtstag.", ["Feiertage sind der 1. und 2. Weihnachtstag."]],
  ["Dies gilt für Absatz 2 und 3. Die Behörde entscheidet.", ["Dies gilt für Absatz 2 und 3.", "Die Behörde entscheidet."]],
  ["Es gelten die §§ 39 bis 44. Im Übrigen gilt Satz 1.", ["Es gelten die §§ 39 bis 44.", "Im Übrigen gilt Satz 1."]],
  ["", []],
];

describe("German sentence splitter", () => {
  it.each(cases)("%s", (text, sentences) => {
    expect(splitSentences(text)).toEqual(sentences);
  });
});
