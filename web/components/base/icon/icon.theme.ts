import { tv, type VariantProps } from 'tailwind-variants'

export const iconTheme = tv({
  base: 'inline-block shrink-0',
  variants: {
    size: {
      xs: 'text-xs',
      sm: 'text-sm',
      md: 'text-base',
      lg: 'text-lg',
      xl: 'text-xl',
      '2xl': 'text-2xl',
      '4xl': 'text-4xl',
    },
  },
  defaultVariants: { size: 'md' },
})

export type IconVariants = VariantProps<typeof iconTheme>
export type IconSize = NonNullable<IconVariants['size']>
