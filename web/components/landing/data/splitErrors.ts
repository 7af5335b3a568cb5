/** The start-up error text cut at every full stop, pieces untrimmed ("" gives [""]). */
export const splitErrors = (text: string): string[] => text.split('.')
