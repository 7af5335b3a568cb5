/**
 * The start-up error text cut at the end of each sentence, pieces untrimmed ("" gives [""]).
 * Only a full stop before white space or at the end ends a sentence: the dots of a path or a
 * file name ("…/resources/default.sqlite") stay inside their piece.
 */
export const splitErrors = (text: string): string[] => text.split(/\.(?=\s|$)/)
