// Where German statutory text ends one sentence and begins the next.

/** One sentence boundary: the terminator ends before `end`, the next sentence begins at `start`. */
export interface SentenceBreak {
  end: number;
  start: number;
}

// Written with their full stop in statutes and never ending a sentence there (case matters).
const ABBREVIATIONS = new Set(
  (
    "Abs ABl Abschn Alt amtl Anh Anl Anm Art Artt Aufl Az Bd Bde Bek Ber Bez BGBl Bl Buchst bzgl bzw ca " +
    "Dipl Doppelbuchst Dr Drucks einschl entspr etc evtl f ff Fn gem geb gez ggf Halbs Hrsg Hs " +
    "inkl insb insbes Jh Kap lfd lit max Min mind Mio Mrd mWv Nr Nrn Pos Prof Rdnr Rn sog Sp " +
    "Slg Spiegelstr St Std Tab Tsd Tz UAbs Unterabs Unterbuchst usw Var Verf Verz vgl Vorbem Ziff zzgl " +
    "Jan Febr Feb Apr Aug Sept Sep Okt Nov Dez"
  ).split(" "),
);

const MONTHS = new Set(
  "Januar Februar März April Mai Juni Juli August September Oktober November Dezember".split(" "),
);

// Words after which "<number>. " is an ordinal ("des 2. Senats", "am 1. Juli").
const ORDINAL_LEADS = new Set(
  "der die das dem den des am im vom zum zur beim ab seit ein eine einer eines einem jeder jedes jeden".split(
    " ",
  ),
);

const TERMINATORS = ".!?";
const CLOSERS = "\"'“”«»)]";
const WS = /\s/;
/** How a sentence begins: a capital, a section sign or an opening quote. */
export const SENTENCE_START = /^[\p{Lu}§„"»]/u;

function wordBefore(text: string, end: number): string {
  let i = end;
  while (i > 0 && !WS.test(text[i - 1])) i--;
  return text.slice(i, end).replace(/^[(„"'»«\[]+/, "");
}

function previousWord(text: string, tokenStart: number): string {
  let i = tokenStart;
  while (i > 0 && WS.test(text[i - 1])) i--;
  return wordBefore(text, i);
}

function isAbbreviation(token: string, text: string, tokenStart: number): boolean {
  const last = token.includes("-") ? token.slice(token.lastIndexOf("-") + 1) : token;
  if (ABBREVIATIONS.has(last)) return true;
  // "z.B", "u.a": letters joined by full stops.
  if (/\p{L}\.\p{L}/u.test(token)) return true;
  // A single letter ("S.", "z. B.", "i. V. m.") unless it names a letter of a list.
  if (/^\p{L}$/u.test(token)) return !/^(Buchstabe|Buchstaben)$/.test(previousWord(text, tokenStart));
  return false;
}

// Inflected adjectives before an ordinal ("des vollendeten 12. Lebensjahres"), but not these.
const NOT_ADJECTIVES = new Set("aber außer binnen entgegen gegen hinter neben oder sondern über unter wegen zwischen".split(" "));
const SERIES = new Set(["und", "oder", "bis", "sowie"]);

function isOrdinal(token: string, text: string, tokenStart: number, nextWord: string): boolean {
  if (!/^\d+$/.test(token)) return false;
  if (MONTHS.has(nextWord)) return true;
  const previous = previousWord(text, tokenStart);
  if (ORDINAL_LEADS.has(previous)) return true;
  if (/^\p{Ll}+(en|em|er|es)$/u.test(previous) && !NOT_ADJECTIVES.has(previous)) return true;
  // "am 1. und 2. Weihnachtstag"
  return SERIES.has(previous) && /^\d+\.$/.test(previousWord(text, tokenStart - previous.length - 1));
}

/** The sentence boundaries of `text`, in order; no boundary falls inside parentheses. */
export function findSentenceBreaks(text: string): SentenceBreak[] {
  const breaks: SentenceBreak[] = [];
  let depth = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === "(" || c === "[") depth++;
    else if ((c === ")" || c === "]") && depth > 0) depth--;
    if (!TERMINATORS.includes(c) || depth > 0) continue;
    let end = i + 1;
    while (end < text.length && CLOSERS.includes(text[end])) {
      if ((text[end] === ")" || text[end] === "]") && depth === 0) break;
      end++;
    }
    let start = end;
    while (start < text.length && WS.test(text[start])) start++;
    if (start === end || start >= text.length || !SENTENCE_START.test(text[start])) continue;
    if (c === ".") {
      const token = wordBefore(text, i);
      const tokenStart = i - token.length;
      const next = wordBefore(text, nextWordEnd(text, start));
      if (token === "" || isAbbreviation(token, text, tokenStart)) continue;
      if (isOrdinal(token, text, tokenStart, next)) continue;
    }
    breaks.push({ end, start });
    i = start - 1;
  }
  return breaks;
}

function nextWordEnd(text: string, start: number): number {
  let j = start;
  while (j < text.length && /[\p{L}\d]/u.test(text[j])) j++;
  return j;
}

/** `text` cut into sentences, white space between them dropped; for tests and tools. */
export function splitSentences(text: string): string[] {
  const out: string[] = [];
  let from = 0;
  for (const b of findSentenceBreaks(text)) {
    out.push(text.slice(from, b.end));
    from = b.start;
  }
  out.push(text.slice(from));
  return out.map((s) => s.trim()).filter((s) => s !== "");
}
