// Look-ups as students type them, on the official test laws, each with the provision that must
// come first. Chosen from the laws' headings and well-known provisions, not from search results.
export interface Lookup {
  law: string;
  query: string;
  /** Designation of the wanted subdivision. */
  first: string;
}

export const LOOKUPS: Lookup[] = [
  { law: "StGB", query: "Diebstahl", first: "§ 242" },
  { law: "StGB", query: "Raub", first: "§ 249" },
  { law: "StGB", query: "Körperverletzung", first: "§ 223" },
  { law: "StGB", query: "Betrug", first: "§ 263" },
  { law: "StGB", query: "Mord", first: "§ 211" },
  { law: "StGB", query: "totschlag", first: "§ 212" },
  { law: "StGB", query: "Notwehr", first: "§ 32" },
  { law: "StGB", query: "Unterschlagung", first: "§ 246" },
  { law: "StGB", query: "Urkundenfälschung", first: "§ 267" },
  { law: "StGB", query: "Nötigung", first: "§ 240" },
  { law: "StGB", query: "erpressung", first: "§ 253" },
  { law: "StGB", query: "Hehlerei", first: "§ 259" },
  { law: "StGB", query: "Untreue", first: "§ 266" },
  { law: "StGB", query: "Beleidigung", first: "§ 185" },
  { law: "StGB", query: "Hausfriedensbruch", first: "§ 123" },
  { law: "StGB", query: "Sachbeschädigung", first: "§ 303" },
  { law: "StGB", query: "Anstiftung", first: "§ 26" },
  { law: "StGB", query: "Beihilfe", first: "§ 27" },
  { law: "StGB", query: "rechtfertigender Notstand", first: "§ 34" },
  { law: "StGB", query: "Verbotsirrtum", first: "§ 17" },
  { law: "StGB", query: "fahrlässige Tötung", first: "§ 222" },
  { law: "StGB", query: "Freiheitsberaubung", first: "§ 239" },
  { law: "StGB", query: "Rücktritt", first: "§ 24" },
  { law: "StGB", query: "Verjährungsfrist", first: "§ 78" },
  { law: "GG", query: "Asylrecht", first: "Art 16a" },
  { law: "GG", query: "Würde", first: "Art 1" },
  { law: "GG", query: "Wohnung", first: "Art 13" },
  { law: "GG", query: "Briefgeheimnis", first: "Art 10" },
  { law: "GG", query: "Pressefreiheit", first: "Art 5" },
  { law: "VwVfG", query: "Verwaltungsakt", first: "§ 35" },
  { law: "VwVfG", query: "Rücknahme", first: "§ 48" },
  { law: "VwVfG", query: "Anhörung", first: "§ 28" },
  { law: "VwVfG", query: "Ermessen", first: "§ 40" },
  { law: "VwVfG", query: "Nichtigkeit", first: "§ 44" },
  { law: "VwGO", query: "Anfechtungsklage", first: "§ 42" },
  { law: "VwGO", query: "einstweilige Anordnung", first: "§ 123" },
  { law: "StVO", query: "Überholen", first: "§ 5" },
  { law: "StVO", query: "Vorfahrt", first: "§ 8" },
  { law: "StVO", query: "Geschwindigkeit", first: "§ 3" },
  { law: "StVO", query: "Parken", first: "§ 12" },
  { law: "UWG", query: "vergleichende Werbung", first: "§ 6" },
  { law: "UWG", query: "Irreführung", first: "§ 5a" },
  { law: "AGG", query: "Beweislast", first: "§ 22" },
  { law: "BDSG", query: "Videoüberwachung", first: "§ 4" },
  { law: "IFG", query: "Gebühren", first: "§ 10" },
  { law: "GKG", query: "Kostenfreiheit", first: "§ 2" },
];
