declare module 'lunr-languages/lunr.stemmer.support.js' {
  const register: (lunr: typeof import('lunr')) => void
  export default register
}
declare module 'lunr-languages/lunr.de.js' {
  const register: (lunr: typeof import('lunr')) => void
  export default register
}
